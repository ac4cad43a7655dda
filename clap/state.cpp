// The state extension: the one blob of every module, "format" "clap", read
// and written through streams that may move only a few bytes per call.
#include <cstdlib>
#include <cstring>

#include "abi_state.h"
#include "engine/parameter_conversion.h"
#include "instance.h"
#include "state/state_blob.h"

namespace {

// A state is a few kilobytes; a stream that goes on past this is not one.
constexpr uint64_t state_size_limit = 64u << 20;

// The whole stream in a malloc'd buffer, or null (*size 0 for an empty one).
uint8_t *read_stream(const clap_istream *stream, size_t *size) {
  size_t capacity = 4096, length = 0;
  uint8_t *data = static_cast<uint8_t *>(std::malloc(capacity));
  if (!data) return nullptr;
  for (;;) {
    if (length == capacity) {
      if (capacity >= state_size_limit) break;
      uint8_t *grown = static_cast<uint8_t *>(std::realloc(data, capacity * 2));
      if (!grown) break;
      data = grown;
      capacity *= 2;
    }
    const int64_t got = stream->read(stream, data + length, capacity - length);
    if (got == 0) {
      *size = length;
      return data;
    }
    if (got < 0 || uint64_t(got) > capacity - length) break;
    length += size_t(got);
  }
  std::free(data);
  return nullptr;
}

// Every byte, however few each call takes; a call that takes none fails.
bool write_stream(const clap_ostream *stream, const uint8_t *data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const int64_t put = stream->write(stream, data + done, size - done);
    if (put <= 0 || uint64_t(put) > size - done) return false;
    done += size_t(put);
  }
  return true;
}

// [main-thread] The engine's values, or a loaded state still waiting for
// the next block.
bool save(const clap_plugin *plugin, const clap_ostream *stream) {
  clap_instance *s = clap_instance_of(plugin);
  if (!stream || !stream->write || !clap_instance_on_main_thread(s)) return false;
  float values[parameter_count];
  const float sample_rate = values_handover_save(&s->handover, &s->engine, values);
  size_t size = 0;
  uint8_t *blob = state_blob_save(values, sample_rate, "clap", &size);
  if (!blob) return false;
  const bool written = write_stream(stream, blob, size);
  std::free(blob);
  return written;
}

// [main-thread] A refused blob changes nothing.
bool load(const clap_plugin *plugin, const clap_istream *stream) {
  clap_instance *s = clap_instance_of(plugin);
  if (!stream || !stream->read || !clap_instance_on_main_thread(s)) return false;
  size_t size = 0;
  uint8_t *blob = read_stream(stream, &size);
  if (!blob) return false;
  float values[parameter_count];
  const int loaded = state_blob_load(blob, size, values);
  std::free(blob);
  if (loaded != 0) return false;
  for (int i = 0; i < parameter_count; ++i) values[i] = float(parameter_snap_clamp(i, values[i]));
  clap_instance_restore(s, values);
  return true;
}

}  // namespace

const clap_plugin_state clap_state_extension = {save, load};
