// Messages between a module and its editor process survive their framing
// whatever they hold, however the bytes are cut on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_frame.h"

TEST(editor_frame, any_message_survives_any_cut) {
  const std::vector<std::string> messages = {
      "s 00000000 42480000", "m nuvixV1 syncNews - N0000001 a\nb\n", "m back\\slash\\n not a line feed",
      "", "\\", "\n", "m \xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb8", std::string(100000, 'x')};
  std::string stream;
  for (const std::string& m : messages) stream += editor_frame_encode(m.c_str());
  EXPECT_EQ(std::count(stream.begin(), stream.end(), '\n'), long(messages.size()));
  for (size_t cut : {size_t(1), size_t(2), size_t(7), size_t(4096), stream.size()}) {
    SCOPED_TRACE(cut);
    editor_frame_reader reader;
    std::vector<std::string> got;
    for (size_t at = 0; at < stream.size(); at += cut)
      editor_frame_feed(reader, stream.data() + at, std::min(cut, stream.size() - at),
                        [&](const char* m) { got.emplace_back(m); });
    EXPECT_EQ(got, messages);
    EXPECT_TRUE(reader.pending.empty());
  }
}
