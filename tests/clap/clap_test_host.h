// A small CLAP host of our own for the tests: the host record with its
// params and thread-check extensions, event lists, streams that move a few
// bytes per call, and the module loaded as hosts load it. It knows only the
// interface declarations, not the module's code.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "abi_base.h"
#include "abi_events.h"
#include "abi_params.h"
#include "abi_posix_fd_support.h"
#include "abi_preset_discovery.h"
#include "abi_preset_load.h"
#include "abi_process.h"
#include "abi_state.h"
#include "abi_thread_check.h"
#include "abi_timer_support.h"
#include "module_loader.h"

struct clap_test_host {
  clap_host host;
  clap_host_params params;
  clap_host_thread_check thread_check;
  clap_host_preset_load preset_load;
  clap_host_posix_fd_support fd_support;
  clap_host_timer_support timer_support;
  bool offer_params = true;
  bool offer_fd_support = true;
  bool offer_timer_support = true;
  bool offer_preset_load = true;
  bool offer_thread_check = true;
  // What the thread check reports: the main thread is the one that made the
  // host, unless a test says the caller is on another thread.
  std::thread::id main_thread = std::this_thread::get_id();
  bool claim_not_main = false;
  int rescans = 0;
  uint32_t last_rescan_flags = 0;
  int flush_requests = 0;
  int callback_requests = 0;
  // The descriptors and timers the plug-in registered, as a run loop keeps them.
  std::vector<int> fds;
  std::vector<std::pair<clap_id, uint32_t>> timers;  // id, period
  clap_id next_timer_id = 7;
  int unknown_unregistrations = 0;
  // What the plug-in reported through preset-load: "loaded KEY" or "error KEY".
  std::vector<std::string> preset_reports;
  // Host functions the plug-in called on a thread the interface forbids.
  std::vector<std::string> thread_faults;

  clap_test_host();
  clap_test_host(const clap_test_host &) = delete;
  // One turn of the host's main loop for the plug-in: readable descriptors,
  // timers, a requested main-thread callback.
  void step(const clap_plugin *plugin);
  bool on_main_thread() const { return !claim_not_main && std::this_thread::get_id() == main_thread; }
};

// Parameter value events (and any raw events) for one call, in time order.
struct test_events {
  clap_input_events face;
  std::vector<std::vector<uint8_t>> events;
  test_events();
  void value(uint32_t time, clap_id id, double v);
  void raw(const void *event, size_t size);
};

// Every event the plug-in pushes, copied.
struct test_output_events {
  clap_output_events face;
  std::vector<std::vector<uint8_t>> events;
  test_output_events();
  uint16_t type(size_t i) const;
  const clap_event_header *header(size_t i) const;
};

// Reads give at most chunk bytes; fail_after makes reads fail once that many
// bytes were read.
struct test_istream {
  clap_istream face;
  std::vector<uint8_t> bytes;
  size_t position = 0;
  size_t chunk = SIZE_MAX;
  size_t fail_after = SIZE_MAX;
  explicit test_istream(std::vector<uint8_t> data, size_t chunk = SIZE_MAX);
};

// Writes take at most chunk bytes; room bytes in all, then writes fail.
struct test_ostream {
  clap_ostream face;
  std::vector<uint8_t> bytes;
  size_t chunk = SIZE_MAX;
  size_t room = SIZE_MAX;
  explicit test_ostream(size_t chunk = SIZE_MAX);
};

// One mono block; in place when asked, input and output one buffer.
struct test_block {
  std::vector<float> input, output;
  float *in_channels[1];
  float *out_channels[1];
  clap_audio_buffer in_port{}, out_port{};
  clap_process process{};
  test_block(uint32_t frames, bool in_place = false);
};

// The module file as a host loads it: clap_entry found and initialised with
// the file's path, deinitialised at the end.
struct clap_module {
  loaded_module file;
  const clap_plugin_entry *entry = nullptr;
  const clap_plugin_factory *factory = nullptr;
  explicit clap_module(const std::string &path);
  ~clap_module();
};

// A plug-in created, initialised and, when rate > 0, activated and started.
struct test_plugin {
  const clap_plugin *plugin = nullptr;
  bool active = false;
  test_plugin(const clap_plugin_factory *factory, clap_test_host &host, double rate = 48000,
              uint32_t max_frames = 4096);
  ~test_plugin();
  template <class T>
  const T *extension(const char *id) const {
    return static_cast<const T *>(plugin->get_extension(plugin, id));
  }
  double value(clap_id id) const;
  // All six, in parameter order.
  std::vector<double> values() const;
};

// The six ids in parameter order: drive, tone, heat, mix, volume, bypass.
inline constexpr clap_id test_param_ids[6] = {1955105482u, 1278044914u, 417465296u,
                                              907392060u,  115099194u,  150732888u};

// A host's preset indexer and metadata receiver: what the provider declared
// and every preset it listed. stop_after ends the listing early.
struct test_indexer {
  clap_preset_discovery_indexer indexer;
  clap_preset_discovery_metadata_receiver receiver;
  std::vector<clap_preset_discovery_location> locations;
  std::vector<std::string> location_names;
  struct preset {
    std::string name, key;
    std::vector<std::string> plugin_ids;  // "abi:id"
    uint32_t flags = 0;
  };
  std::vector<preset> presets;
  size_t stop_after = SIZE_MAX;
  test_indexer();
  test_indexer(const test_indexer &) = delete;
};
