/*
 * Stands in for an LV2 host. fake_host maps URIs to URIDs, captures log messages, and keeps the
 * one property a plug-in last stored so retrieve can hand it back. fake_instance instantiates with
 * that host's feature list, connects its own audio and control buffers and reaches save and
 * restore through the state interface, passing the host as the callbacks' handle. stderr_capture
 * redirects descriptor 2 to a temporary file until end restores it and returns the text.
 */
#include "fake_host.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

static LV2_URID host_map(LV2_URID_Map_Handle handle, const char *uri) {
  return static_cast<fake_host *>(handle)->urid(uri);
}

// The map and the store callbacks hold this pointer, so the host must not move, which is why
// copying is deleted.
fake_host::fake_host()
    : map{this, host_map},
      log{lv2_log_capture_interface(&logged)},
      map_feature{LV2_URID__map, &map},
      log_feature{LV2_LOG__log, &log} {
  // store copies without allocating, so out-of-memory tests hit only the plug-in.
  stored_value.reserve(1 << 16);
}

// URIDs start at 1 and are the position plus one: the first new URI gets 1, the same URI again
// gets 1, the next new one gets 2.
LV2_URID fake_host::urid(const char *uri) {
  for (size_t i = 0; i < uris.size(); ++i)
    if (uris[i] == uri) return LV2_URID(i + 1);
  uris.emplace_back(uri);
  return LV2_URID(uris.size());
}

// The returned vector must outlive the instantiate call that reads its data.
std::vector<const LV2_Feature *> fake_host::features(bool with_map, bool with_log) {
  std::vector<const LV2_Feature *> list;
  if (with_log) list.push_back(&log_feature);
  if (with_map) list.push_back(&map_feature);
  list.push_back(nullptr);
  return list;
}

// Each store overwrites the last one, so only one property is kept; store_result lets a test make
// the call fail.
static LV2_State_Status host_store(LV2_State_Handle handle, uint32_t key, const void *value, size_t size,
                                   uint32_t type, uint32_t flags) {
  fake_host *host = static_cast<fake_host *>(handle);
  host->stored = true;
  host->stored_key = key;
  host->stored_type = type;
  host->stored_flags = flags;
  const uint8_t *bytes = static_cast<const uint8_t *>(value);
  host->stored_value.assign(bytes, bytes + size);
  return host->store_result;
}

static const void *host_retrieve(LV2_State_Handle handle, uint32_t key, size_t *size, uint32_t *type,
                                 uint32_t *flags) {
  fake_host *host = static_cast<fake_host *>(handle);
  // Retrieve answers only the stored key; any other key, or retrieve_has_value false, reads as a
  // missing property.
  if (!host->retrieve_has_value || key != host->stored_key) return nullptr;
  static const uint8_t nothing = 0;  // a value of 0 bytes is still a value
  *size = host->stored_value.size();
  *type = host->stored_type;
  *flags = host->stored_flags;
  // An empty vector's data may be null, which the plug-in would take as no value.
  return host->stored_value.empty() ? &nothing : host->stored_value.data();
}

fake_instance::fake_instance(const LV2_Descriptor *d, fake_host &host, double rate, bool with_map,
                             bool with_log, bool connect, uint32_t block)
    : descriptor(d), in(fake_signal(block)), out(block, 0.0f) {
  // Bypass starts at 1 in the port's sense, which the engine receives as 0.
  for (int i = 0; i < parameter_count; ++i)
    controls[i] = i == parameter_bypass ? 1.0f : float(parameter_table[i].default_value);
  std::vector<const LV2_Feature *> features = host.features(with_map, with_log);
  // The bundle path points nowhere; the plug-in is handed only the features list.
  handle = d->instantiate(d, rate, "/nowhere/", features.data());
  // A failed instantiate leaves handle null, so the destructor skips cleanup.
  if (!handle || !connect) return;
  d->connect_port(handle, lv2_port_audio_in, in.data());
  d->connect_port(handle, lv2_port_audio_out, out.data());
  for (int i = 0; i < parameter_count; ++i) connect_control(i, true);
}

fake_instance::~fake_instance() {
  if (handle) descriptor->cleanup(handle);
}

void fake_instance::connect_control(int index, bool connected) {
  descriptor->connect_port(handle, uint32_t(lv2_port_first_control + index),
                           connected ? &controls[index] : nullptr);
}

const LV2_State_Interface *fake_instance::state() const {
  return static_cast<const LV2_State_Interface *>(descriptor->extension_data(LV2_STATE__interface));
}

LV2_State_Status fake_instance::save(fake_host &host) const {
  return state()->save(handle, host_store, &host, 0, nullptr);
}

LV2_State_Status fake_instance::restore(fake_host &host) const {
  return state()->restore(handle, host_retrieve, &host, 0, nullptr);
}

std::vector<float> fake_signal(uint32_t count) {
  const double pi = 3.14159265358979323846;
  std::vector<float> s(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Time always counts at 48000 samples a second, whatever the instance rate; sample 0 is 0
    // since both sines start there.
    double t = double(i) / 48000.0;
    s[i] = float((0.6 * std::sin(2 * pi * 220 * t) + 0.3 * std::sin(2 * pi * 3150 * t)) * std::exp(-t * 4));
  }
  return s;
}

stderr_capture::stderr_capture() {
  char name[] = "lv2_stderr_XXXXXX";
#ifdef _WIN32
  // On Windows the name is made but not the file; open below creates it.
  path = std::string(_mktemp(name)) + ".txt";
#else
  int fd0 = mkstemp(name);
  if (fd0 >= 0) close(fd0);
  path = name;
#endif
  // Flushing first keeps earlier buffered text out of the capture.
  std::fflush(stderr);
  // The duplicate of descriptor 2 is what end restores.
  saved = dup(2);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 2);
  // Descriptor 2 now refers to the file, so the extra descriptor can go.
  close(fd);
}

std::string stderr_capture::end() {
  // saved is -1 once ended, so the destructor after an explicit end returns nothing.
  if (saved < 0) return {};
  // Flushing before restoring puts text still buffered into the file.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  saved = -1;
  std::string text;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  std::remove(path.c_str());
  // The stream is in text mode: Windows writes a line end as CR LF.
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

stderr_capture::~stderr_capture() { end(); }
