// State blobs every module must refuse, changing nothing: an id one byte
// off, a parameter of 8 bytes, a NaN, a missing parameter, bytes that are
// no archive, nothing at all, a cut archive.
#pragma once

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/parameters.h"
#include "state/state_archive.h"

// A blob built entry by entry, for the ones the writer never makes.
struct odd_blob {
  std::string id = "quenvar-skarrow";
  float values[parameter_count] = {10, 20, 30, 40, 50, 1};
  int wide_index = -1;  // this parameter's entry is 8 bytes long
  int missing_index = -1;

  std::vector<uint8_t> bytes() const {
    state_archive a;
    if (state_archive_init(&a) != 0) return {};
    uint8_t wide[8] = {};
    byte_map_insert(a.info, "id", 2, id.data(), id.size());
    for (int i = 0; i < parameter_count; ++i) {
      if (i == missing_index) continue;
      const char *key = parameter_table[i].key;
      if (i == wide_index) {
        std::memcpy(wide, &values[i], 4);
        byte_map_insert(a.parameters, key, std::strlen(key), wide, 8);
      } else {
        byte_map_insert(a.parameters, key, std::strlen(key), &values[i], 4);
      }
    }
    size_t size = 0;
    uint8_t *blob = state_archive_write(&a, &size);
    state_archive_free(&a);
    std::vector<uint8_t> out(blob, blob + size);
    std::free(blob);
    return out;
  }
};

// Each with a name for the failure message.
inline std::vector<std::pair<const char *, std::vector<uint8_t>>> refused_state_blobs() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::pair<const char *, std::vector<uint8_t>>> cases;
  odd_blob b;
  b.id = "quenvar-skarrox";
  cases.emplace_back("id differs by one byte", b.bytes());
  b.id = "quenvar-skarrow!";
  cases.emplace_back("id one byte longer", b.bytes());
  b.id = "quenvar-skarro";
  cases.emplace_back("id one byte shorter", b.bytes());
  b = odd_blob();
  b.wide_index = parameter_mix;
  cases.emplace_back("mix 8 bytes", b.bytes());
  b = odd_blob();
  b.values[parameter_drive] = nan;
  cases.emplace_back("drive NaN", b.bytes());
  b = odd_blob();
  b.missing_index = parameter_bypass;
  cases.emplace_back("bypass missing", b.bytes());
  cases.emplace_back("not an archive", std::vector<uint8_t>(700, 'x'));
  cases.emplace_back("empty", std::vector<uint8_t>());
  std::vector<uint8_t> cut = odd_blob().bytes();
  cut.resize(cut.size() / 3);
  cases.emplace_back("truncated", cut);
  return cases;
}

// The builder's own blob with every entry in place, which every module accepts.
inline std::vector<uint8_t> accepted_odd_blob() { return odd_blob().bytes(); }
