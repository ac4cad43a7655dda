/*
 * The editor view's IPlugView object and the path of values between page and host. attached opens
 * the platform editor and pushes every current value into it. Each gesture from the page is
 * clamped, stored in the controller, echoed to the other views and reported to the host as
 * beginEdit, performEdit and endEdit. removed and the final release close the editor and end any
 * gestures still open. The final release also takes the view out of the controller's list.
 */
#include "plug_view.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "controller.h"
#include "engine/parameters.h"
#include "parameter_conversion.h"
#include "plug_view_editor.h"

namespace {

// Face 0 is the record's first field, so the face pointer is the record pointer.
plug_view *from_face(void *self) { return static_cast<plug_view *>(self); }

// Gestures the page still held end once its editor is gone: closing it may
// still deliver the page's last messages.
void close_editor(plug_view *v) {
  plug_view_editor_close(v);
  plug_view_end_gestures(v);
}

enum gesture_kind { gesture_begin, gesture_set, gesture_end };

// [main thread] A value that is not a number would reach the host as one:
// it is dropped. The controller's other views show the value too.
void gesture(void *self, uint32_t index, float value, gesture_kind kind) {
  plug_view *v = from_face(self);
  controller *c = v->controller;
  // The controller may already be gone while the host still holds the view; then the page's edits
  // are ignored.
  if (!c || index >= uint32_t(parameter_count) || std::isnan(value)) return;
  // The stored value, not the raw one, is also what gets normalized for the host, so the host and
  // the controller agree.
  const double stored = parameter_snap_clamp(int(index), value);
  c->values[index] = stored;
  controller_show_value(c, int(index), v);
  IComponentHandler *h = c->component_handler;
  // Without a handler the value is still stored and shown, but no gesture is recorded, so there is
  // nothing left to end later.
  if (!h) return;
  const parameter_info &p = parameter_table[index];
  const double normalized = parameter_normalized(int(index), stored);
  // beginEdit comes before the first performEdit, and the gesture is recorded so it can be ended
  // if the page never ends it.
  if (kind == gesture_begin) {
    h->vtbl->beginEdit(h, p.vst3_id);
    editor_gestures_began(&v->gestures, index);
  }
  h->vtbl->performEdit(h, p.vst3_id, normalized);
  // The gesture is forgotten before endEdit, so an editor closed afterwards does not end it a
  // second time.
  if (kind == gesture_end) {
    editor_gestures_ended(&v->gestures, index);
    h->vtbl->endEdit(h, p.vst3_id);
  }
}

// --- IPlugView ---

// The editor closes before the view goes.
void final_release(void *object) {
  plug_view *v = static_cast<plug_view *>(object);
  // Gestures end while v->controller is still set, so their endEdit calls still reach the
  // component handler.
  if (plug_view_editor_is_open(v)) close_editor(v);
  if (v->controller) controller_forget_view(v->controller, v);
  std::free(v);
}

constexpr object_face faces[] = {
    {&FUnknown_iid, plug_view_face_plug_view},
    {&IPlugView_iid, plug_view_face_plug_view},
};
// FUnknown and IPlugView both map to face 0, the view's only face.
constexpr object_kind kind = {faces, int(std::size(faces)), offsetof(plug_view, refcount), final_release};

tresult is_platform_type_supported(void *, FIDString type) {
  return plug_view_editor_supports(type) ? kResultOk : kResultFalse;
}

// [main thread]
tresult attached(void *self, void *parent, FIDString type) {
  plug_view *v = from_face(self);
  // A second attach while the editor is open, an unsupported type or a null parent is refused.
  if (!plug_view_editor_supports(type) || plug_view_editor_is_open(v) || !parent) return kInvalidArgument;
  const tresult opened = plug_view_editor_open(v, parent);
  // A fresh editor shows nothing yet: every parameter's current value is pushed into it, as a
  // float.
  if (opened == kResultOk && v->controller)
    for (int i = 0; i < parameter_count; ++i) plug_view_editor_send(v, i, float(v->controller->values[i]));
  return opened;
}

// [main thread]
tresult removed(void *self) {
  plug_view *v = from_face(self);
  if (plug_view_editor_is_open(v)) close_editor(v);
  return kResultOk;
}

tresult on_wheel(void *, float) { return kResultFalse; }
tresult on_key(void *, char16, int16_t, int16_t) { return kResultFalse; }

// [main thread]
tresult get_size(void *self, ViewRect *size) {
  if (!size) return kInvalidArgument;
  plug_view_editor_size(from_face(self), size);
  return kResultOk;
}

// [main thread]
tresult on_size(void *self, ViewRect *size) {
  plug_view *v = from_face(self);
  // With no editor open the call is declined before size is checked for null.
  if (!plug_view_editor_is_open(v)) return kResultFalse;
  if (!size) return kInvalidArgument;
  plug_view_editor_resize(v, size);
  return kResultOk;
}

tresult on_focus(void *, TBool) { return kResultFalse; }

tresult set_frame(void *self, IPlugFrame *frame) {
  // Not counted; null is accepted and simply stored.
  from_face(self)->frame = frame;
  return kResultOk;
}

// The view can be resized to any size the host asks for.
tresult can_resize(void *) { return kResultOk; }
tresult check_size_constraint(void *, ViewRect *) { return kResultOk; }

const IPlugViewVtbl plug_view_vtbl = {
    object_unknown<kind, plug_view_face_plug_view>,
    is_platform_type_supported,
    attached,
    removed,
    on_wheel,
    on_key,
    on_key,
    get_size,
    on_size,
    on_focus,
    set_frame,
    can_resize,
    check_size_constraint,
};

}  // namespace

plug_view *plug_view_create(controller *owner) {
  // calloc leaves the frame, the editor fields and the gesture record zeroed until they are used.
  plug_view *v = static_cast<plug_view *>(std::calloc(1, sizeof(plug_view)));
  if (!v) return nullptr;
  v->plug_view_face = &plug_view_vtbl;
  v->refcount = 1;
  v->controller = owner;
  if (controller_add_view(owner, v) != 0) {
    // The view was never listed, so it is freed directly without going through final_release.
    std::free(v);
    return nullptr;
  }
  return v;
}

void plug_view_send_value(plug_view *view, int index, float value) {
  plug_view_editor_send(view, index, value);
}

void plug_view_forget_controller(plug_view *view) { view->controller = nullptr; }

void plug_view_end_gestures(plug_view *view) {
  IComponentHandler *h = view->controller ? view->controller->component_handler : nullptr;
  editor_gestures_end_all(&view->gestures, [h](uint32_t index) {
    // With no handler the held gestures are still cleared, but no endEdit is sent.
    if (h) h->vtbl->endEdit(h, parameter_table[index].vst3_id);
  });
}

// The editor host passes the view's address as void *, which is also its face pointer.
void plug_view_param_begin(void *view, uint32_t index, float value) {
  gesture(view, index, value, gesture_begin);
}
void plug_view_param_set(void *view, uint32_t index, float value) {
  gesture(view, index, value, gesture_set);
}
void plug_view_param_end(void *view, uint32_t index, float value) {
  gesture(view, index, value, gesture_end);
}
