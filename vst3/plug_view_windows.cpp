// The plug view's editor on Windows: the web editor host in the host's HWND,
// page texts answered by the news store, and the idle timer.
#include "plug_view_editor.h"

#include <windows.h>

#include <cstring>

#include "editor_host.h"
#include "editor_view.h"
#include "engine/parameters.h"
#include "module_dirs.h"
#include "news_store_core.h"
#include "plug_view.h"

namespace {

// [editor thread] The timer belongs to the editor window; the idle call has
// nothing to do, so no state is touched here.
void CALLBACK idle_timer(HWND, UINT, UINT_PTR id, DWORD) {
  editor_host_idle(reinterpret_cast<plug_view *>(id)->editor_host);
}

const char *loader_dir(void *) { return module_dir; }
const char *resource_dir(void *) { return resources_dir; }

}  // namespace

bool plug_view_editor_supports(FIDString type) { return type && std::strcmp(type, kPlatformTypeHWND) == 0; }

tresult plug_view_editor_open(plug_view *v, void *parent) {
  if (!module_dir || !resources_dir) return kResultFalse;
  const editor_callbacks callbacks = {
      v, "vst3", loader_dir, resource_dir, plug_view_param_begin, plug_view_param_set, plug_view_param_end};
  editor_host *host = editor_host_create(1, static_cast<HWND>(parent), &callbacks, news_store_handle_message,
                                         editor_view_width, editor_view_height, parameter_count);
  if (!host) return kResultFalse;
  // Stored before the timer can fire on the editor thread.
  v->editor_host = host;
  const UINT_PTR timer =
      SetTimer(host->editor_window, reinterpret_cast<UINT_PTR>(v), editor_view_idle_period_ms, idle_timer);
  if (!timer) {
    editor_host_destroy(host);
    v->editor_host = nullptr;
    return kResultFalse;
  }
  v->timer_id = timer;
  return kResultOk;
}

bool plug_view_editor_is_open(const plug_view *v) { return v->editor_host != nullptr; }

void plug_view_editor_close(plug_view *v) {
  KillTimer(v->editor_host->editor_window, reinterpret_cast<UINT_PTR>(v));
  editor_host_destroy(v->editor_host);
  v->editor_host = nullptr;
  v->timer_id = 0;
}

void plug_view_editor_size(plug_view *v, ViewRect *size) {
  *size = {0, 0, editor_view_width, editor_view_height};
  RECT r;
  if (v->editor_host && GetWindowRect(v->editor_host->editor_window, &r) && r.right > r.left &&
      r.bottom > r.top) {
    size->right = r.right - r.left;
    size->bottom = r.bottom - r.top;
  }
}

void plug_view_editor_resize(plug_view *v, const ViewRect *size) {
  SetWindowPos(v->editor_host->editor_window, nullptr, 0, 0, size->right - size->left,
               size->bottom - size->top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

void plug_view_editor_send(plug_view *v, int index, float value) {
  if (v->editor_host) editor_host_set_parameter(v->editor_host, uint32_t(index), value);
}
