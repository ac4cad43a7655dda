// The Linux editor: the page in the skarrow-editor process, embedded in the
// host's X11 window, its socket read when the host's posix-fd-support says it
// is readable and on the host's timer, as the Linux views are served by
// their hosts' run loops.
#include <cstdlib>
#include <new>
#include <string>

#include "abi_posix_fd_support.h"
#include "abi_timer_support.h"
#include "editor.h"
#include "editor_client.h"
#include "editor_view.h"
#include "instance.h"
#include "module_dir.h"

const char clap_editor_api[] = "x11";

struct clap_editor {
  clap_instance *instance;
  editor_client *client;
  const clap_host_posix_fd_support *fds;
  const clap_host_timer_support *timers;
  int fd;            // registered with the host while >= 0
  clap_id timer_id;  // registered with the host unless clap_invalid_id
};

namespace {

template <class T>
const T *host_extension(const clap_instance *s, const char *id) {
  const clap_host *h = s->host;
  return h->get_extension ? static_cast<const T *>(h->get_extension(h, id)) : nullptr;
}

// Each leaves the host once: some hosts do not expect a descriptor or timer
// they no longer know.
void leave_host(clap_editor *e) {
  if (e->fd >= 0) e->fds->unregister_fd(e->instance->host, e->fd);
  e->fd = -1;
  if (e->timer_id != clap_invalid_id) e->timers->unregister_timer(e->instance->host, e->timer_id);
  e->timer_id = clap_invalid_id;
}

// [main-thread] Reads the editor process; once it has gone the editor leaves
// the host's loop and stays empty until the host destroys the gui.
void serve(clap_editor *e) {
  if (!e->client || editor_client_poll(e->client)) return;
  leave_host(e);
}

// [main-thread]
void on_fd(const clap_plugin *plugin, int fd, uint32_t) {
  clap_editor *e = clap_instance_of(plugin)->editor;
  if (e && fd == e->fd) serve(e);
}

// [main-thread] Also shows host values whose callback has not come yet.
void on_timer(const clap_plugin *plugin, clap_id id) {
  clap_instance *s = clap_instance_of(plugin);
  clap_editor *e = s->editor;
  if (!e || id != e->timer_id) return;
  serve(e);
  clap_gui_show_host_values(s);
}

}  // namespace

bool clap_editor_host_can(const clap_instance *s) {
  const auto *fds = host_extension<clap_host_posix_fd_support>(s, clap_ext_posix_fd_support);
  const auto *timers = host_extension<clap_host_timer_support>(s, clap_ext_timer_support);
  return fds && fds->register_fd && fds->unregister_fd && timers && timers->register_timer &&
         timers->unregister_timer && clap_module_dir;
}

clap_editor *clap_editor_open(clap_instance *s, const clap_window *parent, uint32_t width, uint32_t height) {
  if (!clap_editor_host_can(s)) return nullptr;
  clap_editor *e = new (std::nothrow) clap_editor{s, nullptr, nullptr, nullptr, -1, clap_invalid_id};
  if (!e) return nullptr;
  e->fds = host_extension<clap_host_posix_fd_support>(s, clap_ext_posix_fd_support);
  e->timers = host_extension<clap_host_timer_support>(s, clap_ext_timer_support);
  const editor_client_callbacks callbacks = {s, clap_gui_param_begin, clap_gui_param_set, clap_gui_param_end};
  try {
    const std::string dir = clap_module_dir;
    e->client =
        editor_client_create((dir + "/" + editor_client_program).c_str(), (dir + "/index.html").c_str(),
                             parent->x11, int32_t(width), int32_t(height), &callbacks, parameter_count);
  } catch (...) {
    e->client = nullptr;  // out of memory for the paths: no exception leaves for the host
  }
  if (e->client && e->fds->register_fd(s->host, e->client->fd, clap_posix_fd_read | clap_posix_fd_error)) {
    e->fd = e->client->fd;
    // The timer only backs up the descriptor and shows host values.
    clap_id id = clap_invalid_id;
    if (e->timers->register_timer(s->host, editor_view_idle_period_ms, &id)) e->timer_id = id;
    return e;
  }
  editor_client_destroy(e->client);
  delete e;
  return nullptr;
}

void clap_editor_close(clap_editor *e) {
  leave_host(e);
  editor_client_destroy(e->client);
  delete e;
}

// The editor process follows its parent window's size.
void clap_editor_resize(clap_editor *, uint32_t, uint32_t) {}

void clap_editor_send(clap_editor *e, int index, float value) {
  if (e->client && editor_client_alive(e->client))
    editor_client_set_parameter(e->client, uint32_t(index), value);
}

const clap_plugin_timer_support clap_timer_support_extension = {on_timer};
const clap_plugin_posix_fd_support clap_posix_fd_support_extension = {on_fd};
