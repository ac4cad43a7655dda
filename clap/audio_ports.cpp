// The audio-ports and latency extensions: one mono main input and one mono
// main output that may share a buffer; no latency of our own.
#include <cstdio>
#include <cstring>

#include "abi_audio_ports.h"
#include "abi_latency.h"
#include "instance.h"

namespace {

// The port ids; each names the other as its in-place pair.
constexpr clap_id input_port_id = 0, output_port_id = 1;

// [main-thread]
uint32_t count(const clap_plugin *, bool) { return 1; }

// [main-thread]
bool get(const clap_plugin *, uint32_t index, bool is_input, clap_audio_port_info *info) {
  if (index != 0 || !info) return false;
  std::memset(info, 0, sizeof(*info));
  info->id = is_input ? input_port_id : output_port_id;
  std::snprintf(info->name, sizeof(info->name), "%s", is_input ? "Input" : "Output");
  info->flags = clap_audio_port_is_main;
  info->channel_count = 1;
  info->port_type = clap_port_mono;
  info->in_place_pair = is_input ? output_port_id : input_port_id;
  return true;
}

// [main-thread & (being-activated | active)] The engine reports none (its
// filters' small delay is not a whole-sample latency).
uint32_t latency(const clap_plugin *) { return 0; }

}  // namespace

const clap_plugin_audio_ports clap_audio_ports_extension = {count, get};
const clap_plugin_latency clap_latency_extension = {latency};
