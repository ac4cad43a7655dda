#include "instance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "abi_audio_ports.h"
#include "abi_latency.h"
#include "abi_preset_load.h"
#include "abi_posix_fd_support.h"
#include "abi_process.h"
#include "abi_state.h"
#include "abi_timer_support.h"
#include "descriptor.h"
#include "editor.h"
#include "engine/float_modes.h"

namespace {

clap_instance *from(const clap_plugin *plugin) { return clap_instance_of(plugin); }

// [main-thread]
bool init(const clap_plugin *plugin) {
  clap_instance *s = from(plugin);
  const clap_host *host = s->host;
  if (host->get_extension) {
    s->host_params = static_cast<const clap_host_params *>(host->get_extension(host, clap_ext_params));
    s->thread_check =
        static_cast<const clap_host_thread_check *>(host->get_extension(host, clap_ext_thread_check));
  }
  return true;
}

// [main-thread & !active] A host that did not destroy its gui first loses it here.
void destroy(const clap_plugin *plugin) {
  if (from(plugin)->gui_created) clap_gui_extension.destroy(plugin);
  std::free(from(plugin));
}

// [main-thread & !active] A rate the engine cannot run at is refused. A state
// loaded before activation reaches the engine before its reset, so the first
// block starts at the loaded values without a fade.
bool activate(const clap_plugin *plugin, double sample_rate, uint32_t, uint32_t) {
  clap_instance *s = from(plugin);
  if (s->active || !clap_instance_on_main_thread(s)) return false;
  if (!engine_sample_rate_usable(sample_rate)) return false;
  const bool ours = values_handover_begin(&s->handover, &s->engine, s->host_values);
  values_handover_end(&s->handover, ours);
  engine_set_sample_rate(&s->engine, float(sample_rate));
  engine_reset(&s->engine);
  s->active = 1;
  return true;
}

// [main-thread & active] The engine keeps its values; the next activation
// sets the rate and resets it.
void deactivate(const clap_plugin *plugin) { from(plugin)->active = 0; }

// [audio-thread & active & !processing]
bool start_processing(const clap_plugin *) { return true; }
// [audio-thread & active & processing]
void stop_processing(const clap_plugin *) {}

// [audio-thread & active]
void reset(const clap_plugin *plugin) { engine_reset(&from(plugin)->engine); }

// The first channel of the first port, or null.
float *first_channel(const clap_audio_buffer *ports, uint32_t count) {
  if (!ports || count == 0 || ports[0].channel_count == 0 || !ports[0].data32) return nullptr;
  return ports[0].data32[0];
}

// Samples [from, to) of the block: the engine, or silence without an input.
void run(clap_instance *s, const float *input, float *output, uint32_t from, uint32_t to) {
  if (!output || to <= from) return;
  if (input)
    engine_process(&s->engine, input + from, output + from, to - from);
  else
    std::memset(output + from, 0, (to - from) * sizeof(float));
}

// [audio-thread & active & processing] Allocates nothing, never waits, calls
// no system function. The block is cut at every event's time, so each value
// takes effect at its own sample; an event past the block's end applies at
// its end.
int32_t process(const clap_plugin *plugin, const clap_process *p) {
  if (!p) return clap_process_error;
  clap_instance *s = from(plugin);
  const uint32_t saved = float_modes_enter();
  const bool ours = values_handover_begin(&s->handover, &s->engine, s->host_values);
  const float *input = first_channel(p->audio_inputs, p->audio_inputs_count);
  float *output = first_channel(p->audio_outputs, p->audio_outputs_count);
  // The output is never marked constant, whatever the host left in the mask.
  if (p->audio_outputs && p->audio_outputs_count > 0) p->audio_outputs[0].constant_mask = 0;
  const uint32_t frames = p->frames_count;
  uint32_t done = 0;
  const clap_input_events *events = p->in_events;
  const uint32_t count = events ? events->size(events) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const clap_event_header *event = events->get(events, i);
    if (!event) continue;
    const uint32_t at = event->time < frames ? event->time : frames;
    if (at > done) {
      run(s, input, output, done, at);
      done = at;
    }
    clap_instance_apply_event(s, event, ours);
  }
  run(s, input, output, done, frames);
  clap_instance_send_gestures(s, p->out_events, ours);
  values_handover_end(&s->handover, ours);
  float_modes_leave(saved);
  return clap_process_continue;
}

// [thread-safe]
const void *get_extension(const clap_plugin *, const char *id) {
  if (!id) return nullptr;
  if (std::strcmp(id, clap_ext_params) == 0) return &clap_params_extension;
  if (std::strcmp(id, clap_ext_state) == 0) return &clap_state_extension;
  if (std::strcmp(id, clap_ext_audio_ports) == 0) return &clap_audio_ports_extension;
  if (std::strcmp(id, clap_ext_latency) == 0) return &clap_latency_extension;
  if (std::strcmp(id, clap_ext_preset_load) == 0 || std::strcmp(id, clap_ext_preset_load_compat) == 0)
    return &clap_preset_load_extension;
  if (std::strcmp(id, clap_ext_gui) == 0) return &clap_gui_extension;
#if !defined(_WIN32)
  if (std::strcmp(id, clap_ext_posix_fd_support) == 0) return &clap_posix_fd_support_extension;
  if (std::strcmp(id, clap_ext_timer_support) == 0) return &clap_timer_support_extension;
#endif
  return nullptr;
}

// [main-thread] Asked for when process or flush noted host values for the page.
void on_main_thread(const clap_plugin *plugin) { clap_gui_show_host_values(from(plugin)); }

}  // namespace

const clap_plugin *clap_instance_create(const clap_host *host) {
  clap_instance *s = static_cast<clap_instance *>(std::calloc(1, sizeof(clap_instance)));
  if (!s) return nullptr;
  s->plugin = {
      &clap_skarrow_descriptor, s,     init,    destroy,       activate,      deactivate, start_processing,
      stop_processing,          reset, process, get_extension, on_main_thread};
  s->host = host;
  engine_init(&s->engine);
  values_handover_init(&s->handover);
  for (int i = 0; i < parameter_count; ++i) s->host_values[i] = s->handover.applied_values[i];
  return &s->plugin;
}

bool clap_instance_on_main_thread(const clap_instance *s) {
  return !s->thread_check || !s->thread_check->is_main_thread || s->thread_check->is_main_thread(s->host);
}

bool clap_event_plain_value(int index, double value, float *plain) {
  if (std::isnan(value)) return false;
  const parameter_info &p = parameter_table[index];
  if (value < p.min) value = p.min;
  if (value > p.max) value = p.max;
  // A stepped value is cast to an integer (toward zero): 0.99 is 0.
  if (p.toggle) value = std::trunc(value);
  *plain = float(value);
  return true;
}

void clap_instance_restore(clap_instance *s, const float values[parameter_count]) {
  values_handover_lock(&s->handover);
  for (int i = 0; i < parameter_count; ++i) values_handover_restore_value(&s->handover, i, values[i]);
  values_handover_unlock(&s->handover);
  if (s->host_params && s->host_params->rescan) s->host_params->rescan(s->host, clap_param_rescan_values);
  clap_gui_show_values(s, values);
}
