// The value store and what one page message asks of it, shared by the editor
// hosts of both platforms: "b", "s", "e" store the value before the module
// hears of it, "g" answers every value from the store, "m" goes to the text
// handler.
#pragma once

#include <cstdint>

#include "editor_protocol.h"

struct editor_page_actions {
  void *context;
  // A gesture (begin, set or end) after its value was stored.
  void (*gesture)(void *context, editor_page_kind kind, uint32_t index, float value);
  // One value message to the page.
  void (*send_value)(void *context, uint32_t index, float value);
  // The text of an "m" message; null: "m" is ignored.
  void (*text)(void *context, const char *text);
};

// [the thread that owns the store] values holds count entries.
void editor_page_dispatch(float *values, uint64_t count, const char *message,
                          const editor_page_actions &actions);
