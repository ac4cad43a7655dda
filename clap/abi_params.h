// Our declarations of CLAP 1.2's params extension, the plug-in's and the host's.
#pragma once

#include "abi_events.h"

inline constexpr char clap_ext_params[] = "clap.params";

// clap_param_info.flags (only those the module sets)
inline constexpr uint32_t clap_param_is_stepped = 1u << 0;  // integer values only
inline constexpr uint32_t clap_param_is_bypass = 1u << 4;   // the plug-in's bypass
inline constexpr uint32_t clap_param_is_automatable = 1u << 5;

struct clap_param_info {
  clap_id id;
  uint32_t flags;
  void *cookie;  // handed back in events; null here
  char name[clap_name_size];
  char module[clap_path_size];  // "" for the top level
  double min_value;
  double max_value;
  double default_value;
};
static_assert(sizeof(clap_param_info) == 1320 && offsetof(clap_param_info, cookie) == 8 &&
              offsetof(clap_param_info, name) == 16 && offsetof(clap_param_info, module) == 272 &&
              offsetof(clap_param_info, min_value) == 1296 &&
              offsetof(clap_param_info, default_value) == 1312);

struct clap_plugin_params {
  // [main-thread]
  uint32_t (*count)(const clap_plugin *plugin);
  // [main-thread]
  bool (*get_info)(const clap_plugin *plugin, uint32_t param_index, clap_param_info *param_info);
  // [main-thread] The current plain value.
  bool (*get_value)(const clap_plugin *plugin, clap_id param_id, double *out_value);
  // [main-thread] Writes a terminated text into out_buffer.
  bool (*value_to_text)(const clap_plugin *plugin, clap_id param_id, double value, char *out_buffer,
                        uint32_t out_buffer_capacity);
  // [main-thread]
  bool (*text_to_value)(const clap_plugin *plugin, clap_id param_id, const char *param_value_text,
                        double *out_value);
  // [active ? audio-thread : main-thread] Never at the same time as process:
  // takes parameter events and gives the plug-in's own.
  void (*flush)(const clap_plugin *plugin, const clap_input_events *in, const clap_output_events *out);
};
static_assert(sizeof(clap_plugin_params) == 48 && offsetof(clap_plugin_params, flush) == 40);

// clap_host_params.rescan flags (only the one the module uses)
inline constexpr uint32_t clap_param_rescan_values = 1u << 0;  // values changed: read them again

struct clap_host_params {
  // [main-thread]
  void (*rescan)(const clap_host *host, uint32_t flags);
  // [main-thread]
  void (*clear)(const clap_host *host, clap_id param_id, uint32_t flags);
  // [thread-safe, !audio-thread] Asks for a flush (or a process) soon.
  void (*request_flush)(const clap_host *host);
};
static_assert(sizeof(clap_host_params) == 24);
