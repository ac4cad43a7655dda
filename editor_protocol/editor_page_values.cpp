/*
 * Applies one page message to the value store: gesture values are stored then reported, "g"
 * answers every stored value in index order, and text goes to its handler.
 */
#include "editor_page_values.h"

void editor_page_dispatch(float *values, uint64_t count, const char *message,
                          const editor_page_actions &actions) {
  // An out-of-range index comes back as ignored, so values[m.index] below stays within count.
  editor_page_message m = editor_protocol_read(message, count);
  switch (m.kind) {
    case editor_page_begin:
    case editor_page_set:
    case editor_page_end:
      // Stored first: a "g" served while the module's callback runs sees it.
      values[m.index] = m.value;
      actions.gesture(actions.context, m.kind, m.index, m.value);
      break;
    case editor_page_get_all:
      for (uint64_t index = 0; index < count; ++index)
        actions.send_value(actions.context, static_cast<uint32_t>(index), values[index]);
      break;
    case editor_page_text:
      if (actions.text) actions.text(actions.context, m.text);
      break;
    case editor_page_ignored: break;
  }
}
