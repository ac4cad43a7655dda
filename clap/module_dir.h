// Where the module lives: the folder of its own file, found when the host
// calls the entry's init. The editor's files lie beside the module.
#pragma once

// UTF-8, without a trailing separator; null outside init/deinit.
extern char *clap_module_dir;

// The folder part of path, cut at its last separator (either kind on
// Windows); null when there is none or memory runs out.
char *clap_folder_of(const char *path);
