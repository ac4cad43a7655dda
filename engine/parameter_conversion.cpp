/*
 * Maps host ids to table indices by linear search and converts values linearly over each entry's
 * min and max, e.g. volume (0 to 200) at 0.25 is 50. Indices go unchecked, so must lie within the
 * table.
 */
#include "parameter_conversion.h"

#include "parameters.h"

int parameter_index_of_id(uint32_t id) {
  for (int i = 0; i < parameter_count; ++i)
    if (parameter_table[i].vst3_id == id) return i;
  return -1;
}

double parameter_plain(int index, double normalized) {
  const parameter_info &info = parameter_table[index];
  return info.min + (info.max - info.min) * normalized;
}

double parameter_normalized(int index, double plain) {
  const parameter_info &info = parameter_table[index];
  return (plain - info.min) / (info.max - info.min);
}

double parameter_snap_clamp(int index, double plain) {
  const parameter_info &info = parameter_table[index];
  // Toggles snap before clamping, so 0.7 becomes 1.0.
  if (info.toggle) plain = plain >= 0.5 ? 1.0 : 0.0;
  if (plain < info.min) plain = info.min;
  if (plain > info.max) plain = info.max;
  return plain;
}
