// One CLAP plug-in instance: the record behind the clap_plugin the host
// holds, owning one engine. Audio and state calls meet only through the
// values hand-over, as in the other modules.
#pragma once

#include <cstdint>

#include "abi_base.h"
#include "abi_params.h"
#include "abi_thread_check.h"
#include "engine/engine.h"
#include "handover/values_handover.h"
#include "editor_gestures.h"
#include "page_link.h"

struct clap_editor;

struct clap_instance {
  clap_plugin plugin;  // what the host holds; plugin_data points back here
  const clap_host *host;
  // The host's extensions, asked for in init; null when it has none.
  const clap_host_params *host_params;
  const clap_host_thread_check *thread_check;
  struct engine engine;
  // Latest plain values from the host's events; touched only by process and
  // flush, which never overlap.
  float host_values[parameter_count];
  values_handover handover;
  uint8_t active;  // [main-thread] between activate and deactivate
  // The editor: gestures to the audio side, host values to the page.
  page_link page;
  // [main-thread] The gui extension's state.
  uint8_t gui_created;
  uint32_t gui_width, gui_height;
  editor_gestures gestures;  // those the page holds
  clap_editor *editor;       // between set_parent and destroy
};

inline clap_instance *clap_instance_of(const clap_plugin *plugin) {
  return static_cast<clap_instance *>(plugin->plugin_data);
}

// [main-thread] A new instance for the host, not yet initialised, or null
// when memory runs out.
const clap_plugin *clap_instance_create(const clap_host *host);

// [thread-safe] Whether the host's thread check (if it has one) says this is
// its main thread. Calls that must come from there refuse to run elsewhere.
bool clap_instance_on_main_thread(const clap_instance *s);

// The host value a parameter event carries, as the engine takes it: clamped
// into the range, bypass cast to an integer as a stepped parameter is (only
// 1 bypasses). false for a value that is not a number.
bool clap_event_plain_value(int index, double value, float *plain);

// [audio-thread] or flush's thread: one input event. Parameter values are
// recorded and, while the block holds the lock (ours), given to the engine;
// every other event is ignored.
void clap_instance_apply_event(clap_instance *s, const clap_event_header *event, bool ours);

// [main-thread] Six values in their ranges (a loaded state, a preset) for
// the engine at the next block, activation or flush; until then get_value
// and save show them. The host is told to read the values again.
void clap_instance_restore(clap_instance *s, const float values[parameter_count]);

// [audio-thread] or flush's thread: the page's gestures since the last call,
// each value applied as a host value would be, handed to the host as its
// events (dropped when out is null).
void clap_instance_send_gestures(clap_instance *s, const clap_output_events *out, bool ours);

// The extensions the instance offers.
extern const clap_plugin_params clap_params_extension;
extern const struct clap_plugin_state clap_state_extension;
extern const struct clap_plugin_audio_ports clap_audio_ports_extension;
extern const struct clap_plugin_latency clap_latency_extension;
extern const struct clap_plugin_preset_load clap_preset_load_extension;
