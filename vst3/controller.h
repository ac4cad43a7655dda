// The edit controller: one object answering as IEditController, IMidiMapping
// and IConnectionPoint. It keeps its own copy of the plain values and shares
// no memory with the processor.
#pragma once

#include <cstdint>

#include "abi_connection_point.h"
#include "abi_edit_controller.h"
#include "engine/parameters.h"
#include "object_faces.h"
#include "plug_view.h"

// The faces, in the order of the record's first fields (object_faces.h).
enum controller_face {
  controller_face_edit_controller,  // also FUnknown and IPluginBase
  controller_face_midi_mapping,
  controller_face_connection_point,
};

struct controller {
  const IEditControllerVtbl *edit_controller_face;
  const IMidiMappingVtbl *midi_mapping_face;
  const IConnectionPointVtbl *connection_point_face;
  int32_t refcount;  // changed only through refcount.h, from any thread
  FUnknown *host_context;  // not counted
  double values[parameter_count];  // plain values by parameter index
  IComponentHandler *component_handler;  // one reference held
  plug_view **views;  // a slot is null once its view has gone
  int32_t view_count;  // never shrinks
};

static_assert(offsetof(controller, midi_mapping_face) == controller_face_midi_mapping * sizeof(void *) &&
              offsetof(controller, connection_point_face) == controller_face_connection_point * sizeof(void *));

// A new controller with reference count 1 and default values, or null when
// memory runs out.
controller *controller_create();

inline controller *controller_from_edit_controller(void *self) {
  return static_cast<controller *>(object_from_face<controller_face_edit_controller>(self));
}

// [main thread] Lists a view, reusing a free slot. Returns 0, or -1 when
// memory runs out.
int controller_add_view(controller *c, plug_view *view);
// [main thread] Clears the view's slot.
void controller_forget_view(controller *c, plug_view *view);
