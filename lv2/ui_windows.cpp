#include "ui_windows.h"

#include <cstdlib>
#include <cstring>

#include "editor_host.h"
#include "editor_view.h"
#include "engine/parameters.h"
#include "news_store_core.h"
#include "ui_entries.h"

namespace {

lv2_ui *from_handle(void *handle) { return static_cast<lv2_ui *>(handle); }

const char *bundle_dir(void *context) { return from_handle(context)->bundle_path; }

}  // namespace

// [main thread] The page shows the ports' defaults until the host's port
// events arrive.
LV2UI_Handle lv2_ui_instantiate(const LV2UI_Descriptor *, const char *, const char *bundle_path,
                                LV2UI_Write_Function write_function, LV2UI_Controller controller,
                                LV2UI_Widget *widget, const LV2_Feature *const *features) {
  if (widget) *widget = nullptr;
  if (!bundle_path || !write_function || !widget) return nullptr;
  lv2_ui *ui = static_cast<lv2_ui *>(std::calloc(1, sizeof(lv2_ui)));
  if (!ui) return nullptr;
  ui->bundle_path = strdup(bundle_path);
  if (!ui->bundle_path) {
    std::free(ui);
    return nullptr;
  }
  bool has_parent = false;
  HWND parent = nullptr;
  for (const LV2_Feature *const *f = features; f && *f; ++f) {
    // A parent feature without a window counts as none: the editor opens on
    // its own rather than embedding into nothing.
    if (std::strcmp((*f)->URI, LV2_UI__parent) == 0) {
      has_parent = (*f)->data != nullptr;
      parent = static_cast<HWND>((*f)->data);
    }
  }
  lv2_ui_host_ports_init(&ui->ports, write_function, controller, features);
  // Gestures are relayed from the editor thread to this one.
  const editor_callbacks callbacks = {
      ui, "lv2", bundle_dir, bundle_dir, lv2_ui_param_begin, lv2_ui_param_set, lv2_ui_param_end};
  ui->editor = editor_host_create(has_parent, parent, &callbacks, news_store_handle_message,
                                  editor_view_width, editor_view_height, parameter_count);
  if (!ui->editor) {
    std::free(ui->bundle_path);
    std::free(ui);
    return nullptr;
  }
  lv2_ui_show_defaults(ui->editor, editor_host_set_parameter);
  *widget = ui->editor->editor_window;
  return ui;
}

// [main thread] Ports the page still held are released once its editor is
// gone: destroying it may still deliver the page's last messages.
void lv2_ui_cleanup(LV2UI_Handle handle) {
  lv2_ui *ui = from_handle(handle);
  editor_host_destroy(ui->editor);
  lv2_ui_release_grabs(&ui->ports);
  std::free(ui->bundle_path);
  std::free(ui);
}

// [main thread] Control ports only; the size and protocol are those of a
// control port. Returns once the editor thread has the value.
void lv2_ui_port_event(LV2UI_Handle handle, uint32_t port, uint32_t, uint32_t, const void *buffer) {
  uint32_t index;
  float value;
  if (lv2_ui_port_to_page(port, buffer, &index, &value))
    editor_host_set_parameter(from_handle(handle)->editor, index, value);
}

// [main thread] The editor thread runs its own loop; the UI never asks to close.
int lv2_ui_idle(LV2UI_Handle handle) {
  editor_host_idle(from_handle(handle)->editor);
  return 0;
}
