// Our declarations of CLAP 1.2's audio-ports extension.
#pragma once

#include "abi_base.h"

inline constexpr char clap_ext_audio_ports[] = "clap.audio-ports";
inline constexpr char clap_port_mono[] = "mono";

// port flags
inline constexpr uint32_t clap_audio_port_is_main = 1u << 0;

struct clap_audio_port_info {
  clap_id id;
  char name[clap_name_size];
  uint32_t flags;
  uint32_t channel_count;
  const char *port_type;  // clap_port_mono, or null
  clap_id in_place_pair;  // the port of the other direction that may share its buffer, or clap_invalid_id
};
static_assert(sizeof(clap_audio_port_info) == 288 && offsetof(clap_audio_port_info, name) == 4 &&
              offsetof(clap_audio_port_info, flags) == 260 &&
              offsetof(clap_audio_port_info, channel_count) == 264 &&
              offsetof(clap_audio_port_info, port_type) == 272 &&
              offsetof(clap_audio_port_info, in_place_pair) == 280);

struct clap_plugin_audio_ports {
  // [main-thread]
  uint32_t (*count)(const clap_plugin *plugin, bool is_input);
  // [main-thread]
  bool (*get)(const clap_plugin *plugin, uint32_t index, bool is_input, clap_audio_port_info *info);
};
static_assert(sizeof(clap_plugin_audio_ports) == 16);
