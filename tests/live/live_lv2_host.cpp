/*
 * Loads a UI module, takes descriptor 0 from its lv2ui_descriptor export, and drives it through
 * instantiate, port_event and cleanup. The UI's port writes and touches come back through static
 * callbacks. They cast the controller or feature handle back to this host and append text to
 * calls. open needs a descriptor and no UI already open.
 */
#include "live_lv2_host.h"

#include <cstdio>
#include <cstring>

live_lv2_host::live_lv2_host(const std::string &module_path) {
  // As hosts name it: the bundle folder with its separator.
  bundle = module_path.substr(0, module_path.rfind('\\') + 1);
  module = LoadLibraryA(module_path.c_str());
  if (!module) return;
  auto entry = reinterpret_cast<const LV2UI_Descriptor *(*)(uint32_t)>(
      reinterpret_cast<void *>(GetProcAddress(module, "lv2ui_descriptor")));
  descriptor = entry ? entry(0) : nullptr;
}

live_lv2_host::~live_lv2_host() {
  close();
  if (module) FreeLibrary(module);
}

bool live_lv2_host::open(HWND parent, const float ports[6]) {
  if (!descriptor || ui) return false;
  LV2_Feature parent_feature = {LV2_UI__parent, parent}, touch_feature = {LV2_UI__touch, &touch};
  const LV2_Feature *features[] = {&parent_feature, &touch_feature, nullptr};
  LV2UI_Widget widget = nullptr;
  ui = descriptor->instantiate(descriptor, "https://quenvar.com/plugins/skarrow", bundle.c_str(), written,
                               this, &widget, features);
  if (!ui) return false;
  window = static_cast<HWND>(widget);
  // ports[0..5] go to port indices 2 to 7, leaving ports 0 and 1 untouched.
  for (uint32_t i = 0; i < 6; ++i) port(i + 2, ports[i]);
  return true;
}

void live_lv2_host::port(uint32_t index, float value) {
  if (ui) descriptor->port_event(ui, index, sizeof value, 0, &value);
}

void live_lv2_host::close() {
  // Clearing ui afterwards lets close run twice, as the destructor does after an explicit close.
  if (ui) descriptor->cleanup(ui);
  ui = nullptr;
}

void live_lv2_host::written(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                            const void *buffer) {
  float value;
  // Four bytes are read as a float whatever size and protocol say. All three values go into the
  // text for the test to check.
  std::memcpy(&value, buffer, sizeof value);
  char text[64];
  std::snprintf(text, sizeof text, "write %u %g %u %u", port, value, size, protocol);
  static_cast<live_lv2_host *>(controller)->calls.push_back(text);
}

void live_lv2_host::touched(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
  static_cast<live_lv2_host *>(handle)->calls.push_back("touch " + std::to_string(port) +
                                                        (grabbed ? " 1" : " 0"));
}
