// Where the installed browser runtime lives: the version folder its updater
// records in the registry.
#pragma once

#include <cstddef>

// Fills `folder` (room for `capacity` UTF-16 units, terminator included)
// with the version folder of the first compatible runtime, looking per
// machine (HKEY_LOCAL_MACHINE) first and per user (HKEY_CURRENT_USER) second.
// A location counts when its value is a non-empty string that fits and whose
// last component is a version not older than runtime_version_minimum.
// Returns the folder's length; 0 when no location counts.
size_t runtime_registry_folder(wchar_t *folder, size_t capacity);
