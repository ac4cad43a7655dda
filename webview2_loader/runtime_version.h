// The version of an installed browser runtime: the name of its version
// folder, four decimal numbers "major.minor.build.patch".
#pragma once

#include <cstddef>
#include <cstdint>

#include "wv2_target_version.h"

// A UTF-16 unit as the registry and the file system give it: wchar_t on
// Windows, char16_t where the parsing is built natively (the fuzzer).
#ifdef _WIN32
using runtime_char = wchar_t;
#else
using runtime_char = char16_t;
#endif

struct runtime_version {
  uint32_t part[4];
};

// Reads a version text of four dot-separated decimal numbers, at compile time.
template <typename text_char>
constexpr runtime_version runtime_version_from_text(const text_char *text) {
  runtime_version version{};
  for (int part = 0; *text; ++text) {
    if (*text == '.')
      ++part;
    else
      version.part[part] = version.part[part] * 10 + uint32_t(*text - '0');
  }
  return version;
}

// The version the editor's environment options ask for; an older runtime
// lacks what the editor relies on.
inline constexpr runtime_version runtime_version_minimum = runtime_version_from_text(wv2_target_version);

// Reads the last component of a folder path (after the last backslash or
// slash) of `chars` UTF-16 units as exactly four numbers of decimal digits
// separated by dots, each fitting 32 bits. Anything else is false.
bool runtime_version_of_folder(const runtime_char *folder, size_t chars, runtime_version *version);

// Numeric order, component by component: negative, zero or positive.
int runtime_version_compare(const runtime_version &a, const runtime_version &b);
