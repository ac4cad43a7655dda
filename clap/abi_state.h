// Our declarations of CLAP 1.2's state extension and its streams.
#pragma once

#include "abi_base.h"

inline constexpr char clap_ext_state[] = "clap.state";

struct clap_istream {
  void *ctx;  // the host's own
  // [main-thread] Up to size bytes into buffer; the number read, 0 at the
  // end, -1 on error. May read fewer bytes than asked.
  int64_t (*read)(const clap_istream *stream, void *buffer, uint64_t size);
};
static_assert(sizeof(clap_istream) == 16);

struct clap_ostream {
  void *ctx;  // the host's own
  // [main-thread] Up to size bytes from buffer; the number written, -1 on
  // error. May write fewer bytes than asked.
  int64_t (*write)(const clap_ostream *stream, const void *buffer, uint64_t size);
};
static_assert(sizeof(clap_ostream) == 16);

struct clap_plugin_state {
  // [main-thread]
  bool (*save)(const clap_plugin *plugin, const clap_ostream *stream);
  // [main-thread]
  bool (*load)(const clap_plugin *plugin, const clap_istream *stream);
};
static_assert(sizeof(clap_plugin_state) == 16);
