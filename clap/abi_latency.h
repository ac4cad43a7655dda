// Our declarations of CLAP 1.2's latency extension.
#pragma once

#include "abi_base.h"

inline constexpr char clap_ext_latency[] = "clap.latency";

struct clap_plugin_latency {
  // [main-thread & (being-activated | active)] In samples.
  uint32_t (*get)(const clap_plugin *plugin);
};
static_assert(sizeof(clap_plugin_latency) == 8);
