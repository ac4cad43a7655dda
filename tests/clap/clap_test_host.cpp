/*
 * Provides the test doubles: a host whose callbacks count and record what a plug-in asks of it, a
 * preset indexer and metadata receiver that collect listings, event lists and streams backed by
 * byte vectors, a one-channel audio block, and wrappers that load a module or create, activate and
 * tear down a plug-in. Every C callback table keeps its owner in its context field, and static
 * functions or capture-less lambdas cast it back. Callbacks that the interface keeps to the main
 * thread log a fault through on_main_thread instead of failing. step plays the host's main loop,
 * serving ready fds, every timer and a pending callback request.
 */
#include "clap_test_host.h"

#include <algorithm>
#include <cstring>

#if !defined(_WIN32)
#include <poll.h>
#endif

namespace {

// host_data is set to the owning clap_test_host in its constructor.
clap_test_host *host_of(const clap_host *h) { return static_cast<clap_test_host *>(h->host_data); }

// Each extension is offered only while its offer_ flag is set. Clearing a flag makes the host look
// like one without that extension.
const void *host_extension(const clap_host *h, const char *id) {
  clap_test_host *t = host_of(h);
  if (t->offer_params && std::strcmp(id, clap_ext_params) == 0) return &t->params;
  if (t->offer_thread_check && std::strcmp(id, clap_ext_thread_check) == 0) return &t->thread_check;
  if (t->offer_preset_load && std::strcmp(id, clap_ext_preset_load) == 0) return &t->preset_load;
  if (t->offer_fd_support && std::strcmp(id, clap_ext_posix_fd_support) == 0) return &t->fd_support;
  if (t->offer_timer_support && std::strcmp(id, clap_ext_timer_support) == 0) return &t->timer_support;
  return nullptr;
}

// This serves as both request_restart and request_process.
void nothing(const clap_host *) {}
// The request is only counted here; step answers it later.
void request_callback(const clap_host *h) { ++host_of(h)->callback_requests; }

// A misplaced call is recorded rather than asserted, so tests check thread_faults at the end.
void main_only(clap_test_host *t, const char *what) {
  if (!t->on_main_thread()) t->thread_faults.push_back(std::string(what) + " off the main thread");
}
// The fd is remembered so that step polls it. The flags are ignored.
bool register_fd(const clap_host *h, int fd, uint32_t) {
  main_only(host_of(h), "register_fd");
  host_of(h)->fds.push_back(fd);
  return true;
}
bool modify_fd(const clap_host *h, int, uint32_t) {
  main_only(host_of(h), "modify_fd");
  return true;
}
// Removing an fd that was never registered is counted and refused.
bool unregister_fd(const clap_host *h, int fd) {
  clap_test_host *t = host_of(h);
  main_only(t, "unregister_fd");
  auto at = std::find(t->fds.begin(), t->fds.end(), fd);
  if (at == t->fds.end()) {
    ++t->unknown_unregistrations;
    return false;
  }
  t->fds.erase(at);
  return true;
}
// Ids are handed out in sequence from next_timer_id, and each timer keeps its period.
bool register_timer(const clap_host *h, uint32_t period, clap_id *id) {
  clap_test_host *t = host_of(h);
  main_only(t, "register_timer");
  *id = t->next_timer_id++;
  t->timers.push_back({*id, period});
  return true;
}
bool unregister_timer(const clap_host *h, clap_id id) {
  clap_test_host *t = host_of(h);
  main_only(t, "unregister_timer");
  for (auto at = t->timers.begin(); at != t->timers.end(); ++at)
    if (at->first == id) {
      t->timers.erase(at);
      return true;
    }
  ++t->unknown_unregistrations;
  return false;
}

// The flags of the last rescan are kept for tests that check which rescan was asked for.
void rescan(const clap_host *h, uint32_t flags) {
  clap_test_host *t = host_of(h);
  if (!t->on_main_thread()) t->thread_faults.push_back("params.rescan off the main thread");
  ++t->rescans;
  t->last_rescan_flags = flags;
}
void clear(const clap_host *h, clap_id, uint32_t) {
  if (!host_of(h)->on_main_thread()) host_of(h)->thread_faults.push_back("params.clear off the main thread");
}
// Every request is counted. The gestures test makes six page calls, and the one with an unknown
// index requests nothing, which gives 5.
void request_flush(const clap_host *h) {
  if (!host_of(h)->on_main_thread()) host_of(h)->thread_faults.push_back("request_flush off the main thread");
  ++host_of(h)->flush_requests;
}

// A null key is written as "(null)". This callback does not check the thread.
void preset_error(const clap_host *h, uint32_t, const char *, const char *key, int32_t, const char *) {
  host_of(h)->preset_reports.push_back(std::string("error ") + (key ? key : "(null)"));
}
void preset_loaded(const clap_host *h, uint32_t, const char *, const char *key) {
  if (!host_of(h)->on_main_thread())
    host_of(h)->thread_faults.push_back("preset_load.loaded off the main thread");
  host_of(h)->preset_reports.push_back(std::string("loaded ") + key);
}

// The audio-thread answer is simply the opposite of the main-thread answer.
bool is_main_thread(const clap_host *h) { return host_of(h)->on_main_thread(); }
bool is_audio_thread(const clap_host *h) { return !host_of(h)->on_main_thread(); }

}  // namespace

// The initialiser follows the clap_host field order: version, host_data, name, vendor, url,
// version string, get_extension, then request_restart, request_process and request_callback.
clap_test_host::clap_test_host() {
  host = {{1, 2, 0}, this,    "skarrow test host", "Quenvar", "", "1", host_extension,
          nothing,   nothing, request_callback};
  fd_support = {register_fd, modify_fd, unregister_fd};
  timer_support = {register_timer, unregister_timer};
  params = {rescan, clear, request_flush};
  thread_check = {is_main_thread, is_audio_thread};
  preset_load = {preset_error, preset_loaded};
}

namespace {

test_indexer *indexer_of(const clap_preset_discovery_indexer *i) {
  return static_cast<test_indexer *>(i->indexer_data);
}
test_indexer *receiver_of(const clap_preset_discovery_metadata_receiver *r) {
  return static_cast<test_indexer *>(r->receiver_data);
}

}  // namespace

test_indexer::test_indexer() {
  // The callbacks are left null here and filled in by the lambdas below.
  indexer = {{1, 2, 0}, "skarrow test host", "Quenvar", "", "1", this, nullptr, nullptr, nullptr, nullptr};
  indexer.declare_filetype = [](const clap_preset_discovery_indexer *,
                                const clap_preset_discovery_filetype *) { return true; };
  indexer.declare_location = [](const clap_preset_discovery_indexer *i,
                                const clap_preset_discovery_location *l) {
    indexer_of(i)->locations.push_back(*l);
    indexer_of(i)->location_names.push_back(l->name ? l->name : "");
    return true;
  };
  indexer.declare_soundpack = [](const clap_preset_discovery_indexer *,
                                 const clap_preset_discovery_soundpack *) { return true; };
  indexer.get_extension = [](const clap_preset_discovery_indexer *, const char *) -> const void * {
    return nullptr;
  };
  receiver = {};
  receiver.receiver_data = this;
  receiver.on_error = [](const clap_preset_discovery_metadata_receiver *, int32_t, const char *) {};
  receiver.begin_preset = [](const clap_preset_discovery_metadata_receiver *r, const char *name,
                             const char *key) {
    test_indexer *t = receiver_of(r);
    // Once stop_after presets are held, begin_preset returns false, which tells the provider to
    // stop listing.
    if (t->presets.size() >= t->stop_after) return false;
    t->presets.push_back({name ? name : "", key ? key : "", {}, 0});
    return true;
  };
  receiver.add_plugin_id = [](const clap_preset_discovery_metadata_receiver *r,
                              const clap_universal_plugin_id *id) {
    // Each plugin id is stored as its abi and id joined by a colon.
    receiver_of(r)->presets.back().plugin_ids.push_back(std::string(id->abi) + ":" + id->id);
  };
  receiver.set_soundpack_id = [](const clap_preset_discovery_metadata_receiver *, const char *) {};
  receiver.set_flags = [](const clap_preset_discovery_metadata_receiver *r, uint32_t flags) {
    // set_flags applies to the most recent begin_preset, so it relies on one having been accepted.
    receiver_of(r)->presets.back().flags = flags;
  };
  receiver.add_creator = [](const clap_preset_discovery_metadata_receiver *, const char *) {};
  receiver.set_description = [](const clap_preset_discovery_metadata_receiver *, const char *) {};
  receiver.set_timestamps = [](const clap_preset_discovery_metadata_receiver *, uint64_t, uint64_t) {};
  receiver.add_feature = [](const clap_preset_discovery_metadata_receiver *, const char *) {};
  receiver.add_extra_info = [](const clap_preset_discovery_metadata_receiver *, const char *, const char *) {
  };
}

// Events are stored as byte copies. get returns null for an index past the end.
test_events::test_events() {
  face.ctx = this;
  face.size = [](const clap_input_events *l) {
    return uint32_t(static_cast<test_events *>(l->ctx)->events.size());
  };
  face.get = [](const clap_input_events *l, uint32_t i) -> const clap_event_header * {
    auto *t = static_cast<test_events *>(l->ctx);
    return i < t->events.size() ? reinterpret_cast<const clap_event_header *>(t->events[i].data()) : nullptr;
  };
}

void test_events::value(uint32_t time, clap_id id, double v) {
  clap_event_param_value e{};
  // The header holds the event size, time, core event space, param-value type and no flags. The -1
  // ids address any note, port, channel and key.
  e.header = {sizeof e, time, clap_core_event_space_id, clap_event_type_param_value, 0};
  e.param_id = id;
  e.note_id = -1;
  e.port_index = e.channel = e.key = -1;
  e.value = v;
  raw(&e, sizeof e);
}

// Copying raw bytes lets a test queue events of any type, such as the gesture in the params test.
void test_events::raw(const void *event, size_t size) {
  const auto *bytes = static_cast<const uint8_t *>(event);
  events.emplace_back(bytes, bytes + size);
}

test_output_events::test_output_events() {
  face.ctx = this;
  // try_push copies e->size bytes and always accepts.
  face.try_push = [](const clap_output_events *l, const clap_event_header *e) {
    auto *t = static_cast<test_output_events *>(l->ctx);
    const auto *bytes = reinterpret_cast<const uint8_t *>(e);
    t->events.emplace_back(bytes, bytes + e->size);
    return true;
  };
}

const clap_event_header *test_output_events::header(size_t i) const {
  return reinterpret_cast<const clap_event_header *>(events[i].data());
}
uint16_t test_output_events::type(size_t i) const { return header(i)->type; }

// read returns -1 once position reaches fail_after. Otherwise it returns at most chunk bytes, and
// 0 at the end. With 20 bytes and a chunk of 7, reads give 7, 7, 6, then 0.
test_istream::test_istream(std::vector<uint8_t> data, size_t chunk_) : bytes(std::move(data)), chunk(chunk_) {
  face.ctx = this;
  face.read = [](const clap_istream *s, void *buffer, uint64_t size) -> int64_t {
    auto *t = static_cast<test_istream *>(s->ctx);
    if (t->position >= t->fail_after) return -1;
    const size_t n = std::min<uint64_t>({size, t->chunk, t->bytes.size() - t->position});
    if (n) std::memcpy(buffer, t->bytes.data() + t->position, n);  // an empty blob has no data()
    t->position += n;
    return int64_t(n);
  };
}

// write returns -1 once room is used up. Otherwise it takes at most chunk bytes and never overruns
// room; a chunk of 0 makes every write return 0.
test_ostream::test_ostream(size_t chunk_) : chunk(chunk_) {
  face.ctx = this;
  face.write = [](const clap_ostream *s, const void *buffer, uint64_t size) -> int64_t {
    auto *t = static_cast<test_ostream *>(s->ctx);
    if (t->bytes.size() >= t->room) return -1;
    const size_t n = std::min<uint64_t>({size, t->chunk, t->room - t->bytes.size()});
    const auto *b = static_cast<const uint8_t *>(buffer);
    t->bytes.insert(t->bytes.end(), b, b + n);
    return int64_t(n);
  };
}

// There is one mono port each way. In in-place mode the output channel points at the input buffer.
// steady_time of -1 tells the plug-in the time is unknown.
test_block::test_block(uint32_t frames, bool in_place) : input(frames), output(frames) {
  in_channels[0] = input.data();
  out_channels[0] = in_place ? input.data() : output.data();
  in_port.data32 = in_channels;
  in_port.channel_count = 1;
  out_port.data32 = out_channels;
  out_port.channel_count = 1;
  process.steady_time = -1;
  process.frames_count = frames;
  process.audio_inputs = &in_port;
  process.audio_outputs = &out_port;
  process.audio_inputs_count = 1;
  process.audio_outputs_count = 1;
}

// When init fails, entry is cleared so that the destructor does not call deinit, and factory stays
// unset.
clap_module::clap_module(const std::string &path) : file(path) {
  if (!file.handle) return;
  entry = static_cast<const clap_plugin_entry *>(file.symbol("clap_entry"));
  if (!entry || !entry->init(path.c_str())) {
    entry = nullptr;
    return;
  }
  factory = static_cast<const clap_plugin_factory *>(entry->get_factory(clap_plugin_factory_id));
}

clap_module::~clap_module() {
  if (entry) entry->deinit();
}

// A plug-in whose init fails is destroyed and left null. Activation is tried only for a rate above
// 0, and start_processing is called only when activation succeeded.
test_plugin::test_plugin(const clap_plugin_factory *factory, clap_test_host &host, double rate,
                         uint32_t max_frames) {
  if (!factory) return;
  plugin = factory->create_plugin(factory, &host.host, "com.quenvar.skarrow");
  if (!plugin) return;
  if (!plugin->init(plugin)) {
    plugin->destroy(plugin);
    plugin = nullptr;
    return;
  }
  if (rate > 0) {
    active = plugin->activate(plugin, rate, 1, max_frames);
    if (active) plugin->start_processing(plugin);
  }
}

// Teardown runs in the reverse order: stop, deactivate, then destroy.
test_plugin::~test_plugin() {
  if (!plugin) return;
  if (active) {
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
  }
  plugin->destroy(plugin);
}

// v starts at -1 so that an unknown id reads back as -1.
double test_plugin::value(clap_id id) const {
  double v = -1;
  extension<clap_plugin_params>(clap_ext_params)->get_value(plugin, id, &v);
  return v;
}

std::vector<double> test_plugin::values() const {
  std::vector<double> v;
  for (clap_id id : test_param_ids) v.push_back(value(id));
  return v;
}

// The fd and timer lists are copied before the loops because a callback may register or unregister
// and so change them. callback_requests is reset before on_main_thread, so a request made during
// that call waits for the next step.
void clap_test_host::step(const clap_plugin *plugin) {
#if !defined(_WIN32)
  const auto *fd_ext = static_cast<const clap_plugin_posix_fd_support *>(
      plugin->get_extension(plugin, clap_ext_posix_fd_support));
  for (int fd : std::vector<int>(fds)) {
    pollfd p = {fd, POLLIN, 0};
    if (fd_ext && poll(&p, 1, 0) > 0) fd_ext->on_fd(plugin, fd, clap_posix_fd_read);
  }
#endif
  const auto *timer_ext =
      static_cast<const clap_plugin_timer_support *>(plugin->get_extension(plugin, clap_ext_timer_support));
  for (const auto &timer : std::vector<std::pair<clap_id, uint32_t>>(timers))
    if (timer_ext) timer_ext->on_timer(plugin, timer.first);
  if (callback_requests > 0) {
    callback_requests = 0;
    plugin->on_main_thread(plugin);
  }
}
