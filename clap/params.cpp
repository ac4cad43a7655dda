// The params extension: the six parameters with their VST 3 ids, plain
// units, the table's ranges and defaults; their texts as the VST 3 module
// shows them; host events applied in flush as in process.
#include <cstdio>
#include <cstring>

#include "engine/parameter_conversion.h"
#include "engine/parameter_text.h"
#include "instance.h"

// Only core param-value events large enough to read as one are used. An unknown id or a NaN value
// is dropped.
void clap_instance_apply_event(clap_instance *s, const clap_event_header *event, bool ours) {
  if (event->space_id != clap_core_event_space_id || event->type != clap_event_type_param_value ||
      event->size < sizeof(clap_event_param_value))
    return;
  const clap_event_param_value *e = reinterpret_cast<const clap_event_param_value *>(event);
  const int index = parameter_index_of_id(e->param_id);
  float plain;
  if (index < 0 || !clap_event_plain_value(index, e->value, &plain)) return;
  // The check runs after clamping. If max is 1, values 1.5 and then 2 both become 1, so the second
  // reaches neither the engine nor the page.
  if (plain == s->host_values[index]) return;
  values_handover_take(&s->handover, &s->engine, ours, s->host_values, index, plain);
  // A callback is requested only when the link reports none pending and the host provides
  // request_callback.
  if (page_link_note_host_value(&s->page, index, plain) && s->host->request_callback)
    s->host->request_callback(s->host);
}

void clap_instance_send_gestures(clap_instance *s, const clap_output_events *out, bool ours) {
  page_gesture g;
  // Drains every queued gesture in order. Begin and end pass straight to the host, while a value
  // also goes through the engine path.
  while (page_link_pop_gesture(&s->page, &g)) {
    const clap_id id = parameter_table[g.index].vst3_id;
    if (g.kind == page_gesture_value) {
      float plain;
      if (!clap_event_plain_value(g.index, g.value, &plain)) continue;
      // The engine sees only a changed value, but the host event below is built and pushed even
      // when the value repeats.
      if (!(plain == s->host_values[g.index]))
        values_handover_take(&s->handover, &s->engine, ours, s->host_values, g.index, plain);
      // Time 0 places the event at the block's start. The four -1 fields leave note id, port,
      // channel and key unspecified, and the cookie is null.
      const clap_event_param_value e = {
          {sizeof(clap_event_param_value), 0, clap_core_event_space_id, clap_event_type_param_value, 0},
          id,
          nullptr,
          -1,
          -1,
          -1,
          -1,
          double(plain)};
      if (out) out->try_push(out, &e.header);
    } else {
      // Any kind other than begin, including an unknown one, is sent as a gesture end.
      const uint16_t type = g.kind == page_gesture_begin ? clap_event_type_param_gesture_begin
                                                         : clap_event_type_param_gesture_end;
      const clap_event_param_gesture e = {
          {sizeof(clap_event_param_gesture), 0, clap_core_event_space_id, type, 0}, id};
      if (out) out->try_push(out, &e.header);
    }
  }
}

namespace {

// [main-thread]
uint32_t count(const clap_plugin *) { return parameter_count; }

// [main-thread]
bool get_info(const clap_plugin *, uint32_t index, clap_param_info *info) {
  // Parameters are listed in table order, while the id the host sees is the table's vst3_id, not
  // the index.
  if (index >= uint32_t(parameter_count) || !info) return false;
  const parameter_info &p = parameter_table[index];
  std::memset(info, 0, sizeof(*info));
  info->id = p.vst3_id;
  // Every parameter is automatable; toggles add stepped, and only the bypass index adds bypass.
  info->flags = clap_param_is_automatable;
  if (p.toggle) info->flags |= clap_param_is_stepped;
  if (index == parameter_bypass) info->flags |= clap_param_is_bypass;
  // snprintf cuts a title longer than the name field and always terminates it.
  std::snprintf(info->name, sizeof(info->name), "%s", p.title);
  info->min_value = p.min;
  info->max_value = p.max;
  info->default_value = p.default_value;
  return true;
}

// [main-thread] What a save would store: a loaded state not yet given to the
// engine, else the engine's values.
bool get_value(const clap_plugin *plugin, clap_id id, double *out) {
  const int index = parameter_index_of_id(id);
  if (index < 0 || !out) return false;
  clap_instance *s = clap_instance_of(plugin);
  float values[parameter_count];
  // The whole set is copied out and one entry read, so the result matches what save would write.
  values_handover_save(&s->handover, &s->engine, values);
  *out = values[index];
  return true;
}

// [main-thread] The VST 3 module's text: two decimals cut, no snapping.
bool value_to_text(const clap_plugin *, clap_id id, double value, char *out, uint32_t capacity) {
  const int index = parameter_index_of_id(id);
  char text[parameter_text_capacity];
  // The formatter takes only the value, so every parameter shares one text form; the id is checked
  // only for existence.
  if (index < 0 || !out || !parameter_text_from_plain(value, text)) return false;
  const size_t length = std::strlen(text);
  // Too small a buffer fails rather than truncating: a 4-character text needs a capacity of 5.
  if (length + 1 > capacity) return false;
  std::memcpy(out, text, length + 1);
  return true;
}

// [main-thread] Read as the VST 3 module reads it, without clamping.
bool text_to_value(const clap_plugin *, clap_id id, const char *text, double *out) {
  const int index = parameter_index_of_id(id);
  if (index < 0 || !text || !out) return false;
  *out = parameter_text_to_plain(text);
  return true;
}

// [active ? audio-thread : main-thread] Never at the same time as process.
void flush(const clap_plugin *plugin, const clap_input_events *in, const clap_output_events *out) {
  clap_instance *s = clap_instance_of(plugin);
  // Takes the hand-over as process does and releases it at the end, so the events here reach the
  // engine directly only when ours is true.
  const bool ours = values_handover_begin(&s->handover, &s->engine, s->host_values);
  const uint32_t n = in ? in->size(in) : 0;
  for (uint32_t i = 0; i < n; ++i)
    if (const clap_event_header *event = in->get(in, i)) clap_instance_apply_event(s, event, ours);
  clap_instance_send_gestures(s, out, ours);
  values_handover_end(&s->handover, ours);
}

}  // namespace

const clap_plugin_params clap_params_extension = {count,         get_info,      get_value,
                                                  value_to_text, text_to_value, flush};
