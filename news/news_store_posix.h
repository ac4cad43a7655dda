// The Linux news store's paths and files: "$XDG_CONFIG_HOME/Quenvar" (or
// "$HOME/.config/Quenvar"), whole-file open-file-description locks that wait as
// long as another holder keeps them, plain LF text.
#pragma once

#include <cstddef>

// [any thread but audio] The base folder and a "/" before each UTF-8 component (all but
// the last when leave_out_last is set), as a new text to free(). Null when
// neither XDG_CONFIG_HOME nor HOME gives an absolute folder, or any component
// is unsafe (news_store_component_is_safe).
char *news_store_posix_path(const char *const *components, size_t count, bool leave_out_last);

// [any thread but audio] Creates every folder along that path, top down; existing ones
// count as made. 0 on success, -1 when the path cannot be built or a folder
// cannot be made.
int news_store_posix_make_folders(const char *const *components, size_t count, bool leave_out_last);

// [any thread but audio] Exclusive lock over the whole file, waiting as long as another
// holder keeps it. 0 once held, -1 on failure.
int news_store_posix_lock(int fd);
// [any thread but audio] The same for a file opened only for reading: shared among
// readers (a write lock needs a writable file), exclusive against writers.
int news_store_posix_lock_for_reading(int fd);
void news_store_posix_unlock(int fd);

// [any thread but audio] The whole content as a new text to free(), or null when it
// cannot be read whole.
char *news_store_posix_read_all(int fd);

// [any thread but audio] Empties the file and writes data; 0 when all of it reached the file.
int news_store_posix_replace(int fd, const char *data);
