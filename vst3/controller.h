// The edit controller: one object answering as IEditController, IMidiMapping,
// IConnectionPoint and IUnitInfo. It keeps its own copy of the plain values
// and shares no memory with the processor. Beside the six parameters it has
// a seventh, the program change that loads a factory preset (program_list.h).
#pragma once

#include <cstdint>

#include "abi_connection_point.h"
#include "abi_edit_controller.h"
#include "abi_unit_info.h"
#include "engine/parameters.h"
#include "object_faces.h"
#include "plug_view.h"

// The faces, in the order of the record's first fields (object_faces.h).
enum controller_face {
  controller_face_edit_controller,  // also FUnknown and IPluginBase
  controller_face_midi_mapping,
  controller_face_connection_point,
  controller_face_unit_info,
};

struct controller {
  const IEditControllerVtbl *edit_controller_face;
  const IMidiMappingVtbl *midi_mapping_face;
  const IConnectionPointVtbl *connection_point_face;
  const IUnitInfoVtbl *unit_info_face;
  int32_t refcount;                      // changed only through refcount.h, from any thread
  FUnknown *host_context;                // not counted
  double values[parameter_count];        // plain values by parameter index
  IComponentHandler *component_handler;  // one reference held
  plug_view **views;                     // a slot is null once its view has gone
  int32_t view_count;                    // never shrinks
  int32_t program;                       // the program last loaded through the program parameter
};

static_assert(offsetof(controller, midi_mapping_face) == controller_face_midi_mapping * sizeof(void *) &&
              offsetof(controller, connection_point_face) ==
                  controller_face_connection_point * sizeof(void *) &&
              offsetof(controller, unit_info_face) == controller_face_unit_info * sizeof(void *));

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

// [main thread] Gives the value of a parameter to the editor of every open
// view except one (null: all of them). A value one view sets reaches the
// others' pages as a host's value does.
void controller_show_value(controller *c, int index, const plug_view *except);
