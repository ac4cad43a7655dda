#include "controller.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "connection_point.h"
#include "engine/parameter_text.h"
#include "parameter_conversion.h"
#include "program_list.h"
#include "state_transfer.h"
#include "text16.h"
#include "unit_info.h"

namespace {

// The controller holds no reference on its views: a view the host still
// holds stays the host's and only stops using the controller, after the
// gestures it began were ended. The handler loses the reference taken in
// setComponentHandler.
void final_release(void *object) {
  controller *c = static_cast<controller *>(object);
  for (int32_t i = 0; i < c->view_count; ++i)
    if (c->views[i]) {
      plug_view_end_gestures(c->views[i]);
      plug_view_forget_controller(c->views[i]);
    }
  std::free(c->views);
  if (c->component_handler) c->component_handler->vtbl->unknown.release(c->component_handler);
  std::free(c);
}

constexpr object_face faces[] = {
    {&FUnknown_iid, controller_face_edit_controller},
    {&IPluginBase_iid, controller_face_edit_controller},
    {&IEditController_iid, controller_face_edit_controller},
    {&IMidiMapping_iid, controller_face_midi_mapping},
    {&IConnectionPoint_iid, controller_face_connection_point},
    {&IUnitInfo_iid, controller_face_unit_info},
};
constexpr object_kind kind = {faces, int(std::size(faces)), offsetof(controller, refcount), final_release};

// The defaults are the first program's values.
void set_defaults(controller *c) {
  for (int i = 0; i < parameter_count; ++i) c->values[i] = parameter_table[i].default_value;
  c->program = 0;
}

// [main thread] The six values take the program's; the open views show them
// and the host hears each as a whole gesture, so it hands them to the
// processor as it does the editor's. No restartComponent: a host may hold its
// processing lock across setParamNormalized while it loads a program, and a
// synchronous restart there would deadlock it.
void load_program(controller *c, int program) {
  c->program = program;
  const float *values = program_values(program);
  for (int i = 0; i < parameter_count; ++i) {
    c->values[i] = parameter_snap_clamp(i, values[i]);
    controller_show_value(c, i, nullptr);
  }
  IComponentHandler *h = c->component_handler;
  if (!h) return;
  // The host may change handlers from inside its own calls.
  h->vtbl->unknown.addRef(h);
  for (int i = 0; i < parameter_count; ++i) {
    const ParamID id = parameter_table[i].vst3_id;
    h->vtbl->beginEdit(h, id);
    h->vtbl->performEdit(h, id, parameter_normalized(i, c->values[i]));
    h->vtbl->endEdit(h, id);
  }
  h->vtbl->unknown.release(h);
}

// --- IEditController ---

// [main thread]
tresult initialize(void *self, FUnknown *context) {
  controller *c = controller_from_edit_controller(self);
  if (c->host_context) return kResultFalse;
  c->host_context = context;
  set_defaults(c);
  return kResultOk;
}

// [main thread]
tresult terminate(void *self) {
  controller_from_edit_controller(self)->host_context = nullptr;
  return kResultOk;
}

void no_lock(void *) {}

void set_restored_value(void *context, int index, float value) {
  static_cast<controller *>(context)->values[index] = parameter_snap_clamp(index, value);
}

// [main thread]
tresult set_component_state(void *self, IBStream *stream) {
  if (!stream) return kResultFalse;
  controller *c = controller_from_edit_controller(self);
  uint8_t *blob = nullptr;
  size_t size = 0;
  if (read_whole_stream(stream, &blob, &size) != 0) return kResultFalse;
  const state_restore_target target = {c, no_lock, no_lock, set_restored_value};
  const int restored = state_restore(blob, size, &target);
  std::free(blob);
  if (restored != 0) return kResultFalse;
  // The values are the project's own: no program is loaded over them.
  for (int i = 0; i < parameter_count; ++i) controller_show_value(c, i, nullptr);
  return kResultOk;
}

// The processor's blob is the instance's only state.
tresult no_state(void *, IBStream *) { return kNotImplemented; }

// The six of the parameter table in their order, then the program change.
constexpr int32_t program_parameter_index = parameter_count;

int32_t get_parameter_count(void *) { return parameter_count + 1; }

// [main thread]
tresult get_parameter_info(void *, int32_t index, ParameterInfo *info) {
  if (uint32_t(index) > uint32_t(program_parameter_index)) return kResultFalse;
  if (!info) return kInvalidArgument;
  if (index == program_parameter_index) {
    program_parameter_info(info);
    return kResultOk;
  }
  const parameter_info &p = parameter_table[index];
  info->id = p.vst3_id;
  text16_copy(info->title, p.title, 128);
  text16_copy(info->shortTitle, p.title, 128);
  text16_copy(info->units, p.units, 128);
  info->stepCount = p.toggle ? 1 : 0;
  info->defaultNormalizedValue = p.default_normalized;
  info->unitId = 0;
  info->flags = kCanAutomate | (index == parameter_bypass ? kIsBypass : 0);
  return kResultOk;
}

// [main thread] Text conversion does not snap or clamp; the program
// parameter's texts are the program names.
tresult get_param_string_by_value(void *, ParamID id, ParamValue normalized, char16 *text) {
  if (id == program_parameter_id) {
    if (!text) return kInvalidArgument;
    text16_copy(text, program_name(program_of_normalized(normalized)), 128);
    return kResultOk;
  }
  const int index = parameter_index_of_id(id);
  if (index < 0) return kResultFalse;
  if (!text) return kInvalidArgument;
  char narrow[parameter_text_capacity];
  if (!parameter_text_from_plain(parameter_plain(index, normalized), narrow)) return kInvalidArgument;
  text16_copy(text, narrow, 128);
  return kResultOk;
}

// [main thread] Unclamped: "250" for volume gives 1.25. For the program
// parameter only a program's name reads.
tresult get_param_value_by_string(void *, ParamID id, char16 *text, ParamValue *normalized) {
  if (id == program_parameter_id) {
    if (!text || !normalized) return kInvalidArgument;
    const int program = program_of_name(text);
    if (program < 0) return kResultFalse;
    *normalized = program_normalized(program);
    return kResultOk;
  }
  const int index = parameter_index_of_id(id);
  if (index < 0) return kResultFalse;
  if (!text || !normalized) return kInvalidArgument;
  // The digits, "-" and "." are ASCII; any other unit ends the reading as
  // it would in the text itself. String128 holds at most 128 units.
  char narrow[129];
  int n = 0;
  for (; n < 128 && text[n]; ++n) narrow[n] = text[n] < 0x80 ? char(text[n]) : '?';
  narrow[n] = 0;
  *normalized = parameter_normalized(index, parameter_text_to_plain(narrow));
  return kResultOk;
}

// [main thread] An id not in the table gives 0. The program parameter's
// plain value is the program's index.
ParamValue normalized_param_to_plain(void *, ParamID id, ParamValue normalized) {
  if (id == program_parameter_id) return program_of_normalized(normalized);
  const int index = parameter_index_of_id(id);
  return index < 0 ? 0.0 : parameter_plain(index, normalized);
}

ParamValue plain_param_to_normalized(void *, ParamID id, ParamValue plain) {
  if (id == program_parameter_id) return plain / (program_count() - 1);
  const int index = parameter_index_of_id(id);
  return index < 0 ? 0.0 : parameter_normalized(index, plain);
}

ParamValue get_param_normalized(void *self, ParamID id) {
  controller *c = controller_from_edit_controller(self);
  if (id == program_parameter_id) return program_normalized(c->program);
  const int index = parameter_index_of_id(id);
  return index < 0 ? 0.0 : parameter_normalized(index, c->values[index]);
}

// [main thread] A value that is not a number is refused rather than stored.
// The program parameter loads the program it selects.
tresult set_param_normalized(void *self, ParamID id, ParamValue normalized) {
  const int index = parameter_index_of_id(id);
  if (index < 0 && id != program_parameter_id) return kResultFalse;
  if (std::isnan(normalized)) return kInvalidArgument;
  controller *c = controller_from_edit_controller(self);
  if (index < 0) {
    load_program(c, program_of_normalized(normalized));
    return kResultOk;
  }
  c->values[index] = parameter_snap_clamp(index, parameter_plain(index, normalized));
  controller_show_value(c, index, nullptr);
  return kResultOk;
}

// [main thread]
tresult set_component_handler(void *self, IComponentHandler *handler) {
  controller *c = controller_from_edit_controller(self);
  if (handler == c->component_handler) return kResultOk;
  if (c->component_handler) c->component_handler->vtbl->unknown.release(c->component_handler);
  c->component_handler = handler;
  if (handler) handler->vtbl->unknown.addRef(handler);
  return kResultOk;
}

// [main thread] The name must be exactly "editor".
FUnknown *create_view(void *self, const char *name) {
  if (!name || std::strcmp(name, "editor") != 0) return nullptr;
  return object_as_unknown(plug_view_create(controller_from_edit_controller(self)));
}

// --- IMidiMapping: no MIDI controller is mapped ---

tresult get_midi_controller_assignment(void *, int32_t, int16_t, int16_t, ParamID *) {
  return kInvalidArgument;
}

const IEditControllerVtbl edit_controller_vtbl = {
    object_unknown<kind, controller_face_edit_controller>,
    {initialize, terminate},
    set_component_state,
    no_state,
    no_state,
    get_parameter_count,
    get_parameter_info,
    get_param_string_by_value,
    get_param_value_by_string,
    normalized_param_to_plain,
    plain_param_to_normalized,
    get_param_normalized,
    set_param_normalized,
    set_component_handler,
    create_view,
};

const IMidiMappingVtbl midi_mapping_vtbl = {
    object_unknown<kind, controller_face_midi_mapping>,
    get_midi_controller_assignment,
};

}  // namespace

controller *controller_create() {
  controller *c = static_cast<controller *>(std::calloc(1, sizeof(controller)));
  if (!c) return nullptr;
  c->edit_controller_face = &edit_controller_vtbl;
  c->midi_mapping_face = &midi_mapping_vtbl;
  c->connection_point_face = &connection_point_vtbl<kind, controller_face_connection_point>;
  c->unit_info_face = &unit_info_vtbl<kind, controller_face_unit_info>;
  c->refcount = 1;
  set_defaults(c);
  return c;
}

int controller_add_view(controller *c, plug_view *view) {
  for (int32_t i = 0; i < c->view_count; ++i)
    if (!c->views[i]) {
      c->views[i] = view;
      return 0;
    }
  plug_view **grown =
      static_cast<plug_view **>(std::realloc(c->views, sizeof(plug_view *) * (c->view_count + 1)));
  if (!grown) return -1;
  c->views = grown;
  c->views[c->view_count++] = view;
  return 0;
}

void controller_forget_view(controller *c, plug_view *view) {
  for (int32_t i = 0; i < c->view_count; ++i)
    if (c->views[i] == view) c->views[i] = nullptr;
}

void controller_show_value(controller *c, int index, const plug_view *except) {
  for (int32_t v = 0; v < c->view_count; ++v) {
    plug_view *view = c->views[v];
    if (view && view != except) plug_view_send_value(view, index, float(c->values[index]));
  }
}
