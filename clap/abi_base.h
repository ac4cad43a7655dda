// Our declarations of the CLAP binary interface (version 1.2) that the module
// uses: the entry, the plug-in factory, the descriptor, the host and the
// plug-in records. Plain C layouts; every function pointer says on which
// thread the caller may call it, as the interface defines:
//   [main-thread]   the host's main thread
//   [audio-thread]  the thread that calls process
//   [thread-safe]   any thread, at any time
// with the lifecycle condition where the interface sets one
// ([main-thread & !active] and the like).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define CLAP_EXPORT __declspec(dllexport)
#else
#define CLAP_EXPORT __attribute__((visibility("default")))
#endif

// Capacities of the fixed text fields, in bytes with the terminating zero.
inline constexpr uint32_t clap_name_size = 256;
inline constexpr uint32_t clap_path_size = 1024;

using clap_id = uint32_t;
inline constexpr clap_id clap_invalid_id = UINT32_MAX;

struct clap_abi_version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
};
static_assert(sizeof(clap_abi_version) == 12);

// The interface version this module is built against.
inline constexpr clap_abi_version clap_version_built = {1, 2, 0};

struct clap_plugin_descriptor {
  clap_abi_version clap_version;
  const char *id;  // reverse-domain, unique
  const char *name;
  const char *vendor;
  const char *url;
  const char *manual_url;
  const char *support_url;
  const char *version;
  const char *description;
  const char *const *features;  // null-terminated list
};
static_assert(sizeof(clap_plugin_descriptor) == 88 && offsetof(clap_plugin_descriptor, id) == 16 &&
              offsetof(clap_plugin_descriptor, version) == 64 &&
              offsetof(clap_plugin_descriptor, features) == 80);

struct clap_host {
  clap_abi_version clap_version;
  void *host_data;  // the host's own
  const char *name;
  const char *vendor;
  const char *url;
  const char *version;
  // [thread-safe] An extension of the host by id, or null.
  const void *(*get_extension)(const clap_host *host, const char *extension_id);
  // [thread-safe] Asks for deactivate and activate.
  void (*request_restart)(const clap_host *host);
  // [thread-safe] Asks for activate and start_processing.
  void (*request_process)(const clap_host *host);
  // [thread-safe] Asks for a call of the plug-in's on_main_thread.
  void (*request_callback)(const clap_host *host);
};
static_assert(sizeof(clap_host) == 88 && offsetof(clap_host, host_data) == 16 &&
              offsetof(clap_host, get_extension) == 56 && offsetof(clap_host, request_callback) == 80);

struct clap_process;

// process results
enum : int32_t {
  clap_process_error = 0,
  clap_process_continue = 1,
  clap_process_continue_if_not_quiet = 2,
  clap_process_tail = 3,
  clap_process_sleep = 4,
};

struct clap_plugin {
  const clap_plugin_descriptor *desc;
  void *plugin_data;  // the plug-in's own
  // [main-thread] Once, after creation; false: the host destroys the plug-in.
  bool (*init)(const clap_plugin *plugin);
  // [main-thread & !active]
  void (*destroy)(const clap_plugin *plugin);
  // [main-thread & !active] The only place to allocate for processing.
  bool (*activate)(const clap_plugin *plugin, double sample_rate, uint32_t min_frames_count,
                   uint32_t max_frames_count);
  // [main-thread & active]
  void (*deactivate)(const clap_plugin *plugin);
  // [audio-thread & active & !processing]
  bool (*start_processing)(const clap_plugin *plugin);
  // [audio-thread & active & processing]
  void (*stop_processing)(const clap_plugin *plugin);
  // [audio-thread & active] Clears buffers and tails, as a new start.
  void (*reset)(const clap_plugin *plugin);
  // [audio-thread & active & processing] Returns a clap_process_* status.
  int32_t (*process)(const clap_plugin *plugin, const clap_process *process);
  // [thread-safe] An extension of the plug-in by id, or null.
  const void *(*get_extension)(const clap_plugin *plugin, const char *id);
  // [main-thread] After the plug-in's request_callback.
  void (*on_main_thread)(const clap_plugin *plugin);
};
static_assert(sizeof(clap_plugin) == 96 && offsetof(clap_plugin, init) == 16 &&
              offsetof(clap_plugin, process) == 72 && offsetof(clap_plugin, on_main_thread) == 88);

inline constexpr char clap_plugin_factory_id[] = "clap.plugin-factory";

struct clap_plugin_factory {
  // [thread-safe]
  uint32_t (*get_plugin_count)(const clap_plugin_factory *factory);
  // [thread-safe] Null for an index out of range.
  const clap_plugin_descriptor *(*get_plugin_descriptor)(const clap_plugin_factory *factory, uint32_t index);
  // [main-thread] A plug-in not yet initialised, or null.
  const clap_plugin *(*create_plugin)(const clap_plugin_factory *factory, const clap_host *host,
                                      const char *plugin_id);
};
static_assert(sizeof(clap_plugin_factory) == 24);

// The one exported symbol, "clap_entry".
struct clap_plugin_entry {
  clap_abi_version clap_version;
  // [main-thread] Before anything else; may be called again after deinit.
  // plugin_path: the module file (or bundle) the host loaded.
  bool (*init)(const char *plugin_path);
  // [main-thread] Once for each successful init.
  void (*deinit)();
  // [thread-safe] A factory by id, or null.
  const void *(*get_factory)(const char *factory_id);
};
static_assert(sizeof(clap_plugin_entry) == 40 && offsetof(clap_plugin_entry, init) == 16 &&
              offsetof(clap_plugin_entry, get_factory) == 32);
