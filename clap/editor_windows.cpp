// The Windows editor: the page in the editor host as the VST 3 view uses it,
// embedded in the host's HWND, its messages answered by the news store.
#include <windows.h>

#include <cstdlib>

#include "editor.h"
#include "editor_host.h"
#include "instance.h"
#include "module_dir.h"
#include "news_store_core.h"

const char clap_editor_api[] = "win32";

struct clap_editor {
  editor_host *host;
};

namespace {

// WebView2Loader.dll and index.html both lie beside the module.
const char *module_folder(void *) { return clap_module_dir; }

}  // namespace

bool clap_editor_host_can(const clap_instance *) { return clap_module_dir != nullptr; }

clap_editor *clap_editor_open(clap_instance *s, const clap_window *parent, uint32_t width, uint32_t height) {
  if (!clap_module_dir || !parent->win32) return nullptr;
  clap_editor *e = static_cast<clap_editor *>(std::calloc(1, sizeof(clap_editor)));
  if (!e) return nullptr;
  const editor_callbacks callbacks = {
      s, "clap", module_folder, module_folder, clap_gui_param_begin, clap_gui_param_set, clap_gui_param_end};
  e->host = editor_host_create(1, static_cast<HWND>(parent->win32), &callbacks, news_store_handle_message,
                               int32_t(width), int32_t(height), parameter_count);
  if (!e->host) {
    std::free(e);
    return nullptr;
  }
  return e;
}

void clap_editor_close(clap_editor *e) {
  editor_host_destroy(e->host);
  std::free(e);
}

void clap_editor_resize(clap_editor *e, uint32_t width, uint32_t height) {
  SetWindowPos(e->host->editor_window, nullptr, 0, 0, int(width), int(height),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

void clap_editor_send(clap_editor *e, int index, float value) {
  editor_host_set_parameter(e->host, uint32_t(index), value);
}
