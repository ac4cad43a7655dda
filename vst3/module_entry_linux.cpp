// The Linux entry points: ModuleEntry records where the module lives,
// GetPluginFactory hands out the static factory, ModuleExit forgets it.
#include <cstdlib>

#include "factory.h"
#include "module_dirs.h"
#include "module_path.h"

namespace {
int entry_count = 0;
}

extern "C" __attribute__((visibility("default"))) bool ModuleEntry(void *) {
  if (entry_count != 0) {
    ++entry_count;
    return true;
  }
  char *path = module_path_query();
  if (!path) return false;
  const int set = module_dirs_set(path, '/');
  std::free(path);
  if (set != 0) return false;
  entry_count = 1;
  return true;
}

extern "C" __attribute__((visibility("default"))) bool ModuleExit() {
  if (entry_count > 0 && --entry_count == 0) module_dirs_clear();
  return true;
}

extern "C" __attribute__((visibility("default"))) IPluginFactory3 *GetPluginFactory() { return &plugin_factory; }
