// Our declarations of CLAP 1.2's timer-support extension, the plug-in's and the host's.
#pragma once

#include "abi_base.h"

inline constexpr char clap_ext_timer_support[] = "clap.timer-support";

struct clap_plugin_timer_support {
  // [main-thread]
  void (*on_timer)(const clap_plugin *plugin, clap_id timer_id);
};
static_assert(sizeof(clap_plugin_timer_support) == 8);

struct clap_host_timer_support {
  // [main-thread] The host may pick another period.
  bool (*register_timer)(const clap_host *host, uint32_t period_ms, clap_id *timer_id);
  // [main-thread]
  bool (*unregister_timer)(const clap_host *host, clap_id timer_id);
};
static_assert(sizeof(clap_host_timer_support) == 16);
