#include "plug_view_editor.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "abi_run_loop.h"
#include "editor_client.h"
#include "editor_view.h"
#include "engine/parameters.h"
#include "module_dirs.h"
#include "object_faces.h"
#include "plug_view.h"

// The faces of the view's editor: the two handlers the host's run loop calls.
enum linux_editor_face {
  linux_editor_face_events,  // also FUnknown
  linux_editor_face_timer,
};

// The view's editor in the Linux module: the skarrow-editor process and its run-loop
// handlers. Freed when the view is done with it and the host has released
// both handlers.
struct plug_view_linux_editor {
  IEventHandler events;
  ITimerHandler timer;
  int32_t references;  // the view's one, plus whatever the host holds; through refcount.h
  editor_client *client;
  IRunLoop *run_loop;  // referenced
  plug_view *view;     // null once the view is done
  int32_t width, height;
  uint8_t in_run_loop;  // both handlers registered
};

static_assert(offsetof(plug_view_linux_editor, timer) == linux_editor_face_timer * sizeof(void *));

namespace {

void final_release(void *object) { delete static_cast<plug_view_linux_editor *>(object); }

constexpr object_face faces[] = {
    {&FUnknown_iid, linux_editor_face_events},
    {&IEventHandler_iid, linux_editor_face_events},
    {&ITimerHandler_iid, linux_editor_face_timer},
};
constexpr object_kind kind = {faces, int(std::size(faces)), offsetof(plug_view_linux_editor, references),
                              final_release};

plug_view_linux_editor *from_events(void *self) {
  return static_cast<plug_view_linux_editor *>(object_from_face<linux_editor_face_events>(self));
}
plug_view_linux_editor *from_timer(void *self) {
  return static_cast<plug_view_linux_editor *>(object_from_face<linux_editor_face_timer>(self));
}

// The view's own reference.
void drop_reference(plug_view_linux_editor *e) { object_release(e, kind); }

// Each handler leaves the run loop once: some hosts do not expect a handler
// they no longer know.
void leave_run_loop(plug_view_linux_editor *e) {
  if (!e->in_run_loop) return;
  e->in_run_loop = 0;
  e->run_loop->vtbl->unregisterEventHandler(e->run_loop, &e->events);
  e->run_loop->vtbl->unregisterTimer(e->run_loop, &e->timer);
}

// [main thread] Reads the editor process; once it has gone the handlers
// leave the run loop, the gestures its page held end, and the view stays
// attached with nothing in it until the host removes it.
void serve(plug_view_linux_editor *e) {
  if (!e->view || !e->client || editor_client_poll(e->client)) return;
  leave_run_loop(e);
  plug_view_end_gestures(e->view);
}

// [main thread]
void on_fd_is_set(void *self, int) { serve(from_events(self)); }
// [main thread]
void on_timer(void *self) { serve(from_timer(self)); }

const IEventHandlerVtbl events_vtbl = {object_unknown<kind, linux_editor_face_events>, on_fd_is_set};
const ITimerHandlerVtbl timer_vtbl = {object_unknown<kind, linux_editor_face_timer>, on_timer};

IRunLoop *run_loop_of(IPlugFrame *frame) {
  void *loop = nullptr;
  if (!frame || frame->vtbl->unknown.queryInterface(frame, IRunLoop_iid.bytes, &loop) != kResultOk)
    return nullptr;
  return static_cast<IRunLoop *>(loop);
}

}  // namespace

bool plug_view_editor_supports(FIDString type) {
  return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0;
}

tresult plug_view_editor_open(plug_view *v, void *parent) {
  if (!module_dir || !resources_dir) return kResultFalse;
  IRunLoop *loop = run_loop_of(v->frame);
  if (!loop) return kResultFalse;
  plug_view_linux_editor *e = new (std::nothrow) plug_view_linux_editor{
      {&events_vtbl}, {&timer_vtbl}, 1, nullptr, loop, v, editor_view_width, editor_view_height, 0};
  if (!e) {
    loop->vtbl->unknown.release(loop);
    return kResultFalse;
  }
  const editor_client_callbacks callbacks = {v, plug_view_param_begin, plug_view_param_set,
                                             plug_view_param_end};
  try {
    const std::string program = std::string(module_dir) + "/" + editor_client_program;
    const std::string page = std::string(resources_dir) + "/index.html";
    e->client = editor_client_create(program.c_str(), page.c_str(), reinterpret_cast<uintptr_t>(parent),
                                     editor_view_width, editor_view_height, &callbacks, parameter_count);
  } catch (...) {
    e->client = nullptr;  // out of memory for the paths: no exception leaves for the host
  }
  if (!e->client || loop->vtbl->registerEventHandler(loop, &e->events, e->client->fd) != kResultOk) {
    editor_client_destroy(e->client);
    loop->vtbl->unknown.release(loop);
    drop_reference(e);
    return kResultFalse;
  }
  // The timer only backs up the descriptor: a host that misses it still
  // gets the page's messages served.
  loop->vtbl->registerTimer(loop, &e->timer, editor_view_idle_period_ms);
  e->in_run_loop = 1;
  v->linux_editor = e;
  return kResultOk;
}

bool plug_view_editor_is_open(const plug_view *v) { return v->linux_editor != nullptr; }

void plug_view_editor_close(plug_view *v) {
  plug_view_linux_editor *e = v->linux_editor;
  v->linux_editor = nullptr;
  e->view = nullptr;
  leave_run_loop(e);
  e->run_loop->vtbl->unknown.release(e->run_loop);
  editor_client_destroy(e->client);
  e->client = nullptr;
  drop_reference(e);
}

void plug_view_editor_size(plug_view *v, ViewRect *size) {
  const plug_view_linux_editor *e = v->linux_editor;
  *size = {0, 0, e ? e->width : editor_view_width, e ? e->height : editor_view_height};
}

void plug_view_editor_resize(plug_view *v, const ViewRect *size) {
  plug_view_linux_editor *e = v->linux_editor;
  if (size->right - size->left <= 0 || size->bottom - size->top <= 0) return;
  e->width = size->right - size->left;
  e->height = size->bottom - size->top;
}

void plug_view_editor_send(plug_view *v, int index, float value) {
  plug_view_linux_editor *e = v->linux_editor;
  if (e && e->client && editor_client_alive(e->client))
    editor_client_set_parameter(e->client, uint32_t(index), value);
}
