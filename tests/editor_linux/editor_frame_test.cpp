// Messages between a module and its editor process survive their framing
// however the bytes are cut on the way, and a line longer than any message
// is refused at the cap without being held.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor_frame.h"

namespace {

// Feeds the stream in reads of `cut` bytes; false once the reader gave up.
bool feed_in_cuts(editor_frame_reader &reader, const std::string &stream, size_t cut,
                  std::vector<std::string> &got, size_t *most_pending = nullptr) {
  for (size_t at = 0; at < stream.size(); at += cut) {
    if (!editor_frame_feed(reader, stream.data() + at, std::min(cut, stream.size() - at),
                           [&](const char *m) { got.emplace_back(m); }))
      return false;
    if (most_pending) *most_pending = std::max(*most_pending, reader.pending.size());
  }
  return true;
}

}  // namespace

TEST(editor_frame, any_message_arrives_once_and_whole_however_it_is_cut) {
  const std::string longest(editor_frame_line_max - 1, 'x');  // the line feed makes it the cap
  const std::vector<std::string> messages = {
      "s 00000000 42480000", "w 123456789abcdef0", "m back\\slash\\n", "", "\\", "\n", "g", longest};
  std::string stream;
  for (const std::string &m : messages) stream += editor_frame_encode(m.c_str());
  EXPECT_EQ(std::count(stream.begin(), stream.end(), '\n'), long(messages.size()));
  // One byte per read splits every message across many reads.
  for (size_t cut : {size_t(1), size_t(2), size_t(7), size_t(4096), stream.size()}) {
    SCOPED_TRACE(cut);
    editor_frame_reader reader;
    std::vector<std::string> got;
    EXPECT_TRUE(feed_in_cuts(reader, stream, cut, got));
    EXPECT_EQ(got, messages);
    EXPECT_TRUE(reader.pending.empty());
  }
}

TEST(editor_frame, a_line_past_the_longest_message_is_refused_at_the_cap) {
  // Just past the cap, and tens of megabytes, which the reader never holds:
  // it gives up as soon as the line passes the cap, in whichever read.
  for (size_t length : {editor_frame_line_max, size_t(32) << 20}) {
    for (size_t cut : {size_t(1), size_t(4096), length + 1}) {
      SCOPED_TRACE(testing::Message() << length << " in reads of " << cut);
      const std::string stream = "g\n" + std::string(length, 'x') + "\ns 0 0\n";
      editor_frame_reader reader;
      std::vector<std::string> got;
      size_t most_pending = 0;
      EXPECT_FALSE(feed_in_cuts(reader, stream, cut, got, &most_pending));
      EXPECT_EQ(got, std::vector<std::string>{"g"});  // what came before, and nothing after
      EXPECT_LT(most_pending, editor_frame_line_max);
    }
  }
}
