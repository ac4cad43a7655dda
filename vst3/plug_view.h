// The editor view the controller hands out for "editor": the web editor
// embedded in the host's window, values pushed to it, its gestures reported
// to the host through the controller's component handler. The platform's
// half of the view (plug_view_editor.h) owns the editor itself.
#pragma once

#include <cstdint>

#include "abi_plug_view.h"
#include "editor_gestures.h"
#include "object_faces.h"

struct controller;
struct editor_host;
struct plug_view_linux_editor;

// The view's one face (object_faces.h), also FUnknown.
enum plug_view_faces { plug_view_face_plug_view };

struct plug_view {
  const IPlugViewVtbl *plug_view_face;
  int32_t refcount;   // changed only through refcount.h, from any thread
  IPlugFrame *frame;  // not counted; on Linux asked for the run loop
  // Not counted. The controller clears it when it goes first, so a view the
  // host still holds never reaches a freed controller.
  struct controller *controller;
  // The open editor, else null.
#if defined(_WIN32)
  struct editor_host *editor_host;
  uintptr_t timer_id;  // the idle timer on the editor window
#else
  // The editor process and the run loop's handlers (plug_view_linux.cpp).
  struct plug_view_linux_editor *linux_editor;
#endif
  editor_gestures gestures;  // begun by the page and told to the host, by parameter index
};

// [main thread] A new view with reference count 1, listed in the
// controller's views; null when memory runs out.
plug_view *plug_view_create(controller *owner);

// [main thread] Gives a value to the view's editor, if it is attached.
void plug_view_send_value(plug_view *view, int index, float value);

// [main thread] The controller is going: the view stops using it. The view
// stays the host's to release.
void plug_view_forget_controller(plug_view *view);

// [main thread] Ends every gesture the page began and the host still holds
// open (endEdit): the page can no longer end them, its editor closed or gone.
void plug_view_end_gestures(plug_view *view);

// The view's gesture functions, as the editor host calls them.
void plug_view_param_begin(void *view, uint32_t index, float value);
void plug_view_param_set(void *view, uint32_t index, float value);
void plug_view_param_end(void *view, uint32_t index, float value);
