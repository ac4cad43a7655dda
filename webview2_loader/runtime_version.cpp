/*
 * Reads a runtime folder's trailing version name and orders two versions component by component.
 */
#include "runtime_version.h"

bool runtime_version_of_folder(const runtime_char *folder, size_t chars, runtime_version *version) {
  size_t start = chars;
  while (start > 0 && folder[start - 1] != u'\\' && folder[start - 1] != u'/') --start;
  size_t part = 0, digits = 0;
  uint64_t value = 0;
  for (size_t i = start; i <= chars; ++i) {
    runtime_char c = i < chars ? folder[i] : runtime_char(u'.');  // the end closes the last number
    if (c >= u'0' && c <= u'9') {
      value = value * 10 + static_cast<uint64_t>(c - u'0');
      // Checked after each digit, so the 64-bit value cannot overflow on long digit runs.
      if (value > UINT32_MAX) return false;
      ++digits;
    } else if (c == u'.' && digits > 0 && part < 4) {
      version->part[part++] = static_cast<uint32_t>(value);
      value = 0;
      digits = 0;
    } else {
      // Reached by any other unit, an empty number as in "1..2.3.4", or a fifth number.
      return false;
    }
  }
  return part == 4;
}

int runtime_version_compare(const runtime_version &a, const runtime_version &b) {
  for (int i = 0; i < 4; ++i)
    if (a.part[i] != b.part[i]) return a.part[i] < b.part[i] ? -1 : 1;
  return 0;
}
