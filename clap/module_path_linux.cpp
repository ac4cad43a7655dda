/*
 * Finds this module's own file path with dladdr on one of its functions and returns a strdup'd
 * copy.
 */
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "module_dir.h"

char *clap_module_path() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void *>(&clap_module_path), &info) || !info.dli_fname) return nullptr;
  return strdup(info.dli_fname);
}
