// A page message as the native side reads it and as the value store serves
// it, on any bytes: nothing read outside the message or the store, a gesture
// stores exactly the value it carries, "g" answers every value in order, and
// the message as forwarded by the Linux editor reads back the same.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editor_page_values.h"
#include "editor_protocol.h"
#include "fuzz_check.h"

namespace {

struct heard {
  std::vector<std::pair<uint32_t, uint32_t>> values;  // index, value bits
  int gestures = 0;
  const char *text = nullptr;
};

uint32_t bits_of(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the parameter count (0 to 7 covers the modules' 6
  // and the edges); the rest is the message, exactly as long as it is.
  const uint64_t count = data[0] % 8;
  const std::string message(reinterpret_cast<const char *>(data + 1), size - 1);
  const char *text = message.c_str();
  const size_t length = std::strlen(text);

  const editor_page_message m = editor_protocol_read(text, count);
  switch (m.kind) {
    case editor_page_begin:
    case editor_page_set:
    case editor_page_end:
      FUZZ_CHECK(m.index < count);
      FUZZ_CHECK(text[0] == "?bse"[m.kind]);
      break;
    case editor_page_text: FUZZ_CHECK(text[0] == 'm' && length >= 2 && m.text == text + 2); break;
    case editor_page_get_all: FUZZ_CHECK(text[0] == 'g'); break;
    case editor_page_ignored: break;
    default: FUZZ_CHECK(false);
  }

  // Forwarded as read: the short form reads back as the same message.
  char line[editor_protocol_value_chars];
  editor_protocol_format_page_message(line, m);
  if (m.kind == editor_page_text || m.kind == editor_page_ignored) {
    FUZZ_CHECK(line[0] == 0);
  } else {
    const editor_page_message again = editor_protocol_read(line, count);
    FUZZ_CHECK(again.kind == m.kind && again.index == m.index && bits_of(again.value) == bits_of(m.value));
  }

  // The value store, exactly count entries, as both editors hold it.
  std::vector<float> store(count ? count : 1, 0.0f);
  for (uint64_t i = 0; i < count; ++i) store[i] = float(i);
  heard h;
  const editor_page_actions actions = {
      &h,
      [](void *context, editor_page_kind, uint32_t, float) { ++static_cast<heard *>(context)->gestures; },
      [](void *context, uint32_t index, float value) {
        static_cast<heard *>(context)->values.emplace_back(index, bits_of(value));
      },
      [](void *context, const char *text) { static_cast<heard *>(context)->text = text; },
  };
  editor_page_dispatch(store.data(), count, text, actions);
  if (m.kind == editor_page_begin || m.kind == editor_page_set || m.kind == editor_page_end) {
    FUZZ_CHECK(h.gestures == 1 && bits_of(store[m.index]) == bits_of(m.value));
  } else {
    FUZZ_CHECK(h.gestures == 0);
  }
  if (m.kind == editor_page_get_all) {
    FUZZ_CHECK(h.values.size() == count);
    for (uint64_t i = 0; i < count; ++i)
      FUZZ_CHECK(h.values[i] == std::make_pair(uint32_t(i), bits_of(float(i))));
  } else {
    FUZZ_CHECK(h.values.empty());
  }
  FUZZ_CHECK(h.text == (m.kind == editor_page_text ? m.text : nullptr));
  return 0;
}
