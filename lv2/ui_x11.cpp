// The LV2 UI on Linux: an X11 UI whose page runs in the editor process
// "skarrow-editor" beside the module, embedded in the host's parent window.
// Values reach it as port events and leave it as port writes, as on Windows;
// the host's idle calls read the editor process's messages.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <lv2/ui/ui.h>

#include "editor_client.h"
#include "editor_view.h"
#include "engine/parameters.h"
#include "ui_entries.h"
#include "ui_ports.h"

namespace {

struct lv2_x11_ui {
  lv2_ui_host_ports ports;  // first: the record is the editor's callback context
  editor_client *editor;    // owned
};

lv2_x11_ui *from_handle(void *handle) { return static_cast<lv2_x11_ui *>(handle); }

// The bundle folder as the host names it, with or without its trailing "/".
std::string in_bundle(const char *bundle_path, const char *name) {
  std::string path = bundle_path;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name;
}

}  // namespace

// [main thread] Needs the host's parent window: an X11 UI has nothing to show
// on its own. The page shows the ports' defaults until the host's port events
// arrive.
LV2UI_Handle lv2_ui_instantiate(const LV2UI_Descriptor *, const char *, const char *bundle_path,
                                LV2UI_Write_Function write_function, LV2UI_Controller controller,
                                LV2UI_Widget *widget, const LV2_Feature *const *features) {
  if (widget) *widget = nullptr;
  if (!bundle_path || !write_function || !widget) return nullptr;
  void *parent = nullptr;
  const LV2UI_Resize *resize = nullptr;
  for (const LV2_Feature *const *f = features; f && *f; ++f) {
    if (std::strcmp((*f)->URI, LV2_UI__parent) == 0)
      parent = (*f)->data;
    else if (std::strcmp((*f)->URI, LV2_UI__resize) == 0)
      resize = static_cast<const LV2UI_Resize *>((*f)->data);
  }
  if (!parent) return nullptr;
  lv2_x11_ui *ui = static_cast<lv2_x11_ui *>(std::calloc(1, sizeof(lv2_x11_ui)));
  if (!ui) return nullptr;
  lv2_ui_host_ports_init(&ui->ports, write_function, controller, features);
  // The host sizes its parent to the editor; the editor then follows the parent.
  if (resize && resize->ui_resize) resize->ui_resize(resize->handle, editor_view_width, editor_view_height);
  // Gestures arrive while idle reads the editor process.
  const editor_client_callbacks callbacks = {ui, lv2_ui_param_begin, lv2_ui_param_set, lv2_ui_param_end};
  try {
    ui->editor = editor_client_create(in_bundle(bundle_path, editor_client_program).c_str(),
                                      in_bundle(bundle_path, "index.html").c_str(),
                                      reinterpret_cast<uintptr_t>(parent), editor_view_width,
                                      editor_view_height, &callbacks, parameter_count);
  } catch (...) {
    ui->editor = nullptr;  // out of memory for the paths: no exception leaves for the host
  }
  if (!ui->editor) {
    std::free(ui);
    return nullptr;
  }
  lv2_ui_show_defaults(ui->editor, editor_client_set_parameter);
  *widget = reinterpret_cast<LV2UI_Widget>(uintptr_t(ui->editor->window));
  return ui;
}

// [main thread] Ends the editor process, then releases the ports its page
// still held.
void lv2_ui_cleanup(LV2UI_Handle handle) {
  lv2_x11_ui *ui = from_handle(handle);
  editor_client_destroy(ui->editor);
  lv2_ui_release_grabs(&ui->ports);
  std::free(ui);
}

// [main thread] Control ports only.
void lv2_ui_port_event(LV2UI_Handle handle, uint32_t port, uint32_t, uint32_t, const void *buffer) {
  uint32_t index;
  float value;
  if (lv2_ui_port_to_page(port, buffer, &index, &value))
    editor_client_set_parameter(from_handle(handle)->editor, index, value);
}

// [main thread] Handles the page's messages; 1 once the editor process has
// gone, so the host closes the UI (a new one starts a new process). Ports its
// page held are released then, not only when the host gets round to cleanup.
int lv2_ui_idle(LV2UI_Handle handle) {
  lv2_x11_ui *ui = from_handle(handle);
  if (editor_client_poll(ui->editor)) return 0;
  lv2_ui_release_grabs(&ui->ports);
  return 1;
}
