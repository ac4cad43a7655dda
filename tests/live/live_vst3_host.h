// A small VST 3 host for the live tests: the module from its bundle through
// its exports only, controllers with recording component handlers, and
// editor views attached in real parent windows.
#pragma once

#include "abi_edit_controller.h"
#include "abi_factory.h"
#include "abi_plug_view.h"
#include "test_host.h"

#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct live_vst3_editor {
  void *edit = nullptr;  // the controller's IEditController face
  recording_handler handler;
  IPlugView *view = nullptr;
  HWND parent = nullptr;
  HWND window = nullptr;  // the editor window inside parent while attached

  const IEditControllerVtbl *edit_vtbl() const {
    return *static_cast<const IEditControllerVtbl *const *>(edit);
  }
  ParamID id(int index) const;
  // Removes and releases the view; answers the release's count.
  uint32_t close();
  ~live_vst3_editor();
};

class live_vst3_host {
 public:
  explicit live_vst3_host(const std::string &module_path);
  ~live_vst3_host();
  bool loaded() const { return factory != nullptr; }

  // A new controller with its handler; its view attached in parent (a new
  // top-level window when null). Null editor window: attached failed.
  std::unique_ptr<live_vst3_editor> open(HWND parent = nullptr);
  // A state blob with these plain values, as a host keeps it in a project.
  static std::vector<uint8_t> state_blob(const float values[6]);

 private:
  HMODULE module = nullptr;
  IPluginFactory3 *factory = nullptr;
};

// Readable handler calls in test failures.
inline void PrintTo(const handler_call &call, std::ostream *out) {
  *out << call.what << " " << call.id << " " << call.value;
}
