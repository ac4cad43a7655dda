/*
 * Asks the dynamic loader which loaded file holds this function's address.
 */
#include <dlfcn.h>

#include <cstring>

#include "module_path.h"

char *module_path_query() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void *>(&module_path_query), &info) || !info.dli_fname) return nullptr;
  return strdup(info.dli_fname);
}
