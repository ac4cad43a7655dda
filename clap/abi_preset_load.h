// Our declarations of CLAP 1.2's preset-load extension, the plug-in's and the host's.
#pragma once

#include "abi_base.h"

inline constexpr char clap_ext_preset_load[] = "clap.preset-load/2";
// The last draft's id, which hosts of that time still ask for; the same ABI.
inline constexpr char clap_ext_preset_load_compat[] = "clap.preset-load.draft/2";

struct clap_plugin_preset_load {
  // [main-thread] A preset the discovery listed: its location kind, location
  // (null inside the module) and key. Reports to the host's preset-load.
  bool (*from_location)(const clap_plugin *plugin, uint32_t location_kind, const char *location,
                        const char *load_key);
};
static_assert(sizeof(clap_plugin_preset_load) == 8);

struct clap_host_preset_load {
  // [main-thread] The preset could not be loaded.
  void (*on_error)(const clap_host *host, uint32_t location_kind, const char *location, const char *load_key,
                   int32_t os_error, const char *msg);
  // [main-thread] The preset was loaded.
  void (*loaded)(const clap_host *host, uint32_t location_kind, const char *location, const char *load_key);
};
static_assert(sizeof(clap_host_preset_load) == 16);
