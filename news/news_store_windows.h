// The news store: a few text files under "%APPDATA%\Quenvar", shared by every
// editor in every process, read and written under exclusive whole-file locks,
// with an optimistic update rule keyed on the first eight bytes of a file.
// Keeps no state between messages; every failure is silent towards the page
// except an update conflict.
#pragma once

#include <cstddef>

#include "news_store_core.h"

// [any thread but audio] "%APPDATA%\Quenvar" and a backslash before each UTF-8 component
// (all but the last when leave_out_last is set), as a new UTF-16 text to
// free(). Null when APPDATA is unset or empty, or any component is empty, not
// strict UTF-8, or could leave its folder ("." or "..", only dots and spaces,
// or holding "\", "/", ":" or a control character).
wchar_t *news_store_path(const char *const *components, size_t count, bool leave_out_last);

// [any thread but audio] Length of the part of a path that is never created: a drive
// "C:", a share "\\server\share", the prefixes "\\?\" and "\\.\" with what
// follows them ("UNC\server\share", a drive, or nothing).
size_t news_store_root_length(const wchar_t *path);

// [any thread but audio] Creates every folder along the path built as news_store_path
// does, top down, skipping its root. 0 on success (existing folders included),
// -1 if the path cannot be built or a folder cannot be created.
int news_store_make_folders(const char *const *components, size_t count, bool leave_out_last);
