// The version of an installed browser runtime: the name of its version
// folder, four decimal numbers "major.minor.build.patch".
#pragma once

#include <cstddef>
#include <cstdint>

struct runtime_version {
  uint32_t part[4];
};

// The version the editor's environment options ask for
// (TargetCompatibleBrowserVersion "131.0.2903.40"); an older runtime lacks
// what the editor relies on.
inline constexpr runtime_version runtime_version_minimum = {{131, 0, 2903, 40}};

// Reads the last component of a folder path (after the last backslash or
// slash) of `chars` UTF-16 units as exactly four numbers of decimal digits
// separated by dots, each fitting 32 bits. Anything else is false.
bool runtime_version_of_folder(const wchar_t* folder, size_t chars, runtime_version* version);

// Numeric order, component by component: negative, zero or positive.
int runtime_version_compare(const runtime_version& a, const runtime_version& b);
