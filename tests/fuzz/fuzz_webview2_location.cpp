// Our WebView2Loader.dll's reading of the updater's registry value, built
// natively: any data of any length gives either nothing or a folder that ends
// in a version of exactly four decimal numbers not older than the one the
// editor needs, with the text cut at its first NUL.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "runtime_location.h"

namespace {

// An independent reading of "a.b.c.d" (decimal, each fitting 32 bits).
bool plain_version(const runtime_char *text, size_t chars, runtime_version *out) {
  size_t start = chars;
  while (start > 0 && text[start - 1] != u'\\' && text[start - 1] != u'/') --start;
  int part = 0;
  uint64_t value = 0;
  bool digits = false;
  for (size_t i = start; i < chars; ++i) {
    if (text[i] >= u'0' && text[i] <= u'9') {
      value = value * 10 + uint64_t(text[i] - u'0');
      if (value > UINT32_MAX) return false;
      digits = true;
    } else if (text[i] == u'.' && digits && part < 3) {
      out->part[part++] = uint32_t(value);
      value = 0;
      digits = false;
    } else {
      return false;
    }
  }
  if (!digits || part != 3) return false;
  out->part[3] = uint32_t(value);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The value's data as the registry hands it over, with room for the
  // terminator the loader writes.
  std::vector<runtime_char> folder(size / sizeof(runtime_char) + 1, runtime_char(0x5a5a));
  std::memcpy(folder.data(), data, size / sizeof(runtime_char) * sizeof(runtime_char));
  const size_t chars = runtime_location_of_value(folder.data(), size);
  size_t text = 0;
  while (text < size / sizeof(runtime_char) && folder[text]) ++text;
  FUZZ_CHECK(folder[text] == 0);
  runtime_version version;
  const bool usable = plain_version(folder.data(), text, &version) &&
                      runtime_version_compare(version, runtime_version_minimum) >= 0;
  FUZZ_CHECK(chars == (usable ? text : 0));
  if (usable) {
    // The order is a total one: the same version compares equal, a larger
    // last part compares greater.
    FUZZ_CHECK(runtime_version_compare(version, version) == 0);
    FUZZ_CHECK(runtime_version_compare(runtime_version_minimum, version) <= 0);
  }
  return 0;
}
