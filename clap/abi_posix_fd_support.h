// Our declarations of CLAP 1.2's posix-fd-support extension, the plug-in's and the host's.
#pragma once

#include "abi_base.h"

inline constexpr char clap_ext_posix_fd_support[] = "clap.posix-fd-support";

// fd flags
inline constexpr uint32_t clap_posix_fd_read = 1u << 0;
inline constexpr uint32_t clap_posix_fd_write = 1u << 1;
inline constexpr uint32_t clap_posix_fd_error = 1u << 2;

struct clap_plugin_posix_fd_support {
  // [main-thread] The descriptor is ready as flags say.
  void (*on_fd)(const clap_plugin *plugin, int fd, uint32_t flags);
};
static_assert(sizeof(clap_plugin_posix_fd_support) == 8);

struct clap_host_posix_fd_support {
  // [main-thread]
  bool (*register_fd)(const clap_host *host, int fd, uint32_t flags);
  // [main-thread]
  bool (*modify_fd)(const clap_host *host, int fd, uint32_t flags);
  // [main-thread]
  bool (*unregister_fd)(const clap_host *host, int fd);
};
static_assert(sizeof(clap_host_posix_fd_support) == 24);
