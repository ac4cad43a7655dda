/*
 * Builds and reads one instance's state blob on top of state_archive. Saving encodes the version
 * numbers, the sample rate and the parameter values as little-endian bytes in local arrays. It
 * fills the info and parameters maps with pointers to those arrays and to the given texts, then
 * writes the archive before the arrays go out of scope. Loading reads the archive, applies
 * state_accept and frees the maps, passing on the errno that state_accept set.
 */
#include "state_blob.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "skarrow_version.h"
#include "state_archive.h"

#ifndef STATE_PLATFORM
#error "STATE_PLATFORM names the platform stored in every blob"
#endif

namespace {

void state_blob_put_u32(uint8_t out[4], uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Stores the float's bit pattern, so every value, NaN included, goes into the blob unchanged;
// state_accept refuses NaN when the blob is loaded.
void state_blob_put_float(uint8_t out[4], float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  state_blob_put_u32(out, bits);
}

bool state_blob_insert(byte_map *map, const char *key, const void *value, size_t length) {
  return byte_map_insert(map, key, std::strlen(key), value, length) == 0;
}

bool state_blob_insert_text(byte_map *map, const char *key, const char *text) {
  return state_blob_insert(map, key, text, std::strlen(text));
}

}  // namespace

uint8_t *state_blob_save(const float values[parameter_count], float sample_rate, const char *format,
                         size_t *size) {
  // The maps borrow these bytes until the blob is written.
  uint8_t version_major[4], version_minor[4], version_revision[4], version_build[4], rate[4];
  uint8_t parameter_bytes[parameter_count][4];
  state_blob_put_u32(version_major, skarrow_version_major);
  state_blob_put_u32(version_minor, skarrow_version_minor);
  state_blob_put_u32(version_revision, skarrow_version_revision);
  state_blob_put_u32(version_build, skarrow_version_build);
  state_blob_put_float(rate, sample_rate);
  for (int i = 0; i < parameter_count; ++i) state_blob_put_float(parameter_bytes[i], values[i]);

  state_archive archive;
  // Once init succeeds, failures below come only from inserts running out of memory, and the
  // archive is freed on every path.
  if (state_archive_init(&archive) != 0) return nullptr;
  byte_map *info = archive.info;
  bool built = state_blob_insert_text(info, "id", state_bundle_id) &&
               state_blob_insert(info, "version_major", version_major, 4) &&
               state_blob_insert(info, "version_minor", version_minor, 4) &&
               state_blob_insert(info, "version_revision", version_revision, 4) &&
               state_blob_insert(info, "version_build", version_build, 4) &&
               state_blob_insert_text(info, "format", format) &&
               state_blob_insert_text(info, "platform", STATE_PLATFORM) &&
               state_blob_insert(info, "sample_rate", rate, 4);
  for (int i = 0; built && i < parameter_count; ++i)
    built = state_blob_insert(archive.parameters, parameter_table[i].key, parameter_bytes[i], 4);
  // When built is false the write is skipped. The maps hold only borrowed pointers, so freeing the
  // archive leaves the returned blob intact.
  uint8_t *blob = built ? state_archive_write(&archive, size) : nullptr;
  state_archive_free(&archive);
  return blob;
}

int state_blob_load(const void *data, size_t size, float values[parameter_count]) {
  state_archive archive;
  if (state_archive_read(&archive, data, size) != 0) return -1;
  int result = state_accept(&archive, values);
  // errno is kept across state_archive_free so the caller sees the reason from state_accept,
  // whatever the freeing leaves behind.
  int fault = errno;
  state_archive_free(&archive);
  errno = fault;
  return result;
}
