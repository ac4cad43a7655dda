// Our declarations of CLAP 1.2's thread-check extension of the host.
#pragma once

#include "abi_base.h"

inline constexpr char clap_ext_thread_check[] = "clap.thread-check";

struct clap_host_thread_check {
  // [thread-safe]
  bool (*is_main_thread)(const clap_host *host);
  // [thread-safe]
  bool (*is_audio_thread)(const clap_host *host);
};
static_assert(sizeof(clap_host_thread_check) == 16);
