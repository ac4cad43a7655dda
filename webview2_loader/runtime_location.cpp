/*
 * Turns the updater's raw registry value into the length of a usable runtime folder, or 0.
 */
#include "runtime_location.h"

size_t runtime_location_of_value(runtime_char *folder, size_t bytes) {
  size_t limit = bytes / sizeof(runtime_char), chars = 0;
  while (chars < limit && folder[chars]) ++chars;
  // With no NUL found, this writes at index limit, into the extra unit the caller reserves.
  folder[chars] = 0;
  runtime_version version;
  if (chars == 0 || !runtime_version_of_folder(folder, chars, &version)) return 0;
  if (runtime_version_compare(version, runtime_version_minimum) < 0) return 0;
  return chars;
}
