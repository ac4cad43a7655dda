// The byte stream between a module and skarrow-editor, either way, cut
// into reads of any length: the reader hands out the same messages whatever
// the cuts, gives up exactly when a line runs past the longest message, never
// holds more than that, and what each side does with a message stays inside
// it (the module's value store, skarrow-editor's forwarding).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editor_frame.h"
#include "editor_page_values.h"
#include "editor_protocol.h"
#include "fuzz_check.h"

namespace {

struct outcome {
  std::vector<std::string> messages;
  bool given_up = false;
};

// The whole stream at once, line by line, as the rule reads.
outcome reference(const std::string &stream) {
  outcome out;
  size_t start = 0;
  for (;;) {
    size_t end = stream.find('\n', start);
    size_t line = (end == std::string::npos ? stream.size() : end) - start;
    if (line >= editor_frame_line_max) {
      out.given_up = true;
      return out;
    }
    if (end == std::string::npos) return out;
    // Handed out as C text: a NUL inside ends the message there.
    out.messages.push_back(editor_frame_decode(stream.data() + start, line).c_str());
    start = end + 1;
  }
}

// What the module does with a message from skarrow-editor.
void as_module(const std::string &message) {
  float store[6] = {};
  const editor_page_actions actions = {
      nullptr, [](void *, editor_page_kind, uint32_t index, float) { FUZZ_CHECK(index < 6); },
      [](void *, uint32_t index, float) { FUZZ_CHECK(index < 6); }, nullptr};
  editor_page_dispatch(store, 6, message.c_str(), actions);
}

// What skarrow-editor forwards of a page message: a line the module's
// reader takes whole.
void as_editor(const std::string &message) {
  const editor_page_message m = editor_protocol_read(message.c_str(), UINT64_MAX);
  char line[editor_protocol_value_chars];
  editor_protocol_format_page_message(line, m);
  if (!line[0]) return;
  const std::string framed = editor_frame_encode(line);
  FUZZ_CHECK(framed.size() <= editor_frame_line_max);
  editor_frame_reader reader;
  std::vector<std::string> got;
  FUZZ_CHECK(
      editor_frame_feed(reader, framed.data(), framed.size(), [&](const char *m) { got.emplace_back(m); }));
  FUZZ_CHECK(got.size() == 1 && got[0] == line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The cuts first, then the stream: each cut takes 1 to 256 bytes.
  std::vector<size_t> cuts;
  for (size_t n = in.ConsumeIntegralInRange<size_t>(0, 64); n > 0; --n)
    cuts.push_back(in.ConsumeIntegralInRange<size_t>(1, 256));
  const std::string stream = in.ConsumeRemainingBytesAsString();
  const outcome expected = reference(stream);

  editor_frame_reader reader;
  outcome got;
  size_t at = 0, next_cut = 0;
  while (at < stream.size() && !got.given_up) {
    size_t n = cuts.empty() ? stream.size() : cuts[next_cut++ % cuts.size()];
    if (n > stream.size() - at) n = stream.size() - at;
    got.given_up = !editor_frame_feed(reader, stream.data() + at, n,
                                      [&](const char *m) { got.messages.emplace_back(m); });
    FUZZ_CHECK(reader.pending.size() < editor_frame_line_max);
    at += n;
  }
  FUZZ_CHECK(got.given_up == expected.given_up);
  FUZZ_CHECK(got.messages == expected.messages);
  for (const std::string &m : got.messages) {
    FUZZ_CHECK(m.size() < editor_frame_line_max);
    as_module(m);
    as_editor(m);
  }
  return 0;
}
