// What the updater's registry value says about an installed runtime: its
// version folder, when the folder is one the editor can use. Free of the
// registry itself, so the rule is built natively too (for the fuzzer).
#pragma once

#include <cstddef>

#include "runtime_version.h"

// folder holds the value's data as read, `bytes` bytes, with room for at
// least bytes / 2 + 1 units. The text ends at its first NUL or where the data
// ends (an odd last byte is no unit; stored data need not end in a NUL) and
// is terminated there. Returns the text's length when it is a non-empty
// folder whose last component is a version not older than
// runtime_version_minimum; 0 otherwise.
size_t runtime_location_of_value(runtime_char *folder, size_t bytes);
