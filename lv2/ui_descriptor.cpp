// The one LV2 UI descriptor of the module; each platform's UI supplies its
// entries (ui_entries.h).
#include <cstring>

#include <lv2/ui/ui.h>

#include "lv2_uris.h"
#include "ui_entries.h"

namespace {

const LV2UI_Idle_Interface idle_interface = {lv2_ui_idle};  // [main thread]

// [any thread]
const void *extension_data(const char *uri) {
  return uri && std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idle_interface : nullptr;
}

const LV2UI_Descriptor ui_descriptor = {
    SKARROW_LV2_UI_URI,  // URI [any thread]
    lv2_ui_instantiate,  // [main thread]
    lv2_ui_cleanup,      // [main thread]
    lv2_ui_port_event,   // [main thread]
    extension_data,      // [any thread]
};

}  // namespace

// [any thread] The UI descriptor (index 0), null for every other index.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor *lv2ui_descriptor(uint32_t index) {
  return index == 0 ? &ui_descriptor : nullptr;
}
