// A small LV2 host for the live tests: the UI from its bundle through the
// module's exports, with the parent and touch features, its port writes and
// touch notifications recorded as text.
#pragma once

#include <lv2/ui/ui.h>

#include <windows.h>

#include <string>
#include <vector>

class live_lv2_host {
 public:
  explicit live_lv2_host(const std::string &module_path);
  ~live_lv2_host();

  // "write PORT VALUE SIZE PROTOCOL" and "touch PORT 1|0", in order.
  std::vector<std::string> calls;
  HWND window = nullptr;  // the UI's widget while open

  // Instantiates the UI in parent and tells it every control port's value
  // (port 7 "enabled"); false when there is no UI.
  bool open(HWND parent, const float ports[6]);
  void port(uint32_t index, float value);
  void close();

 private:
  HMODULE module = nullptr;
  const LV2UI_Descriptor *descriptor = nullptr;
  std::string bundle;
  LV2UI_Handle ui = nullptr;
  LV2UI_Touch touch = {this, touched};

  static void written(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                      const void *buffer);
  static void touched(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed);
};
