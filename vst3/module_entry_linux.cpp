// The Linux entry points: ModuleEntry records where the module lives,
// GetPluginFactory hands out the static factory, ModuleExit forgets it.
#include <cstdlib>

#include <mutex>

#include "factory.h"
#include "module_dirs.h"
#include "module_path.h"

namespace {

// Entries not yet matched by an exit; the folders live while it is above 0.
// Hosts call both on their main thread, but two hosts in one process (a
// plug-in inside another's sandbox) may not share it: the lock keeps the
// count and the folders one.
int entry_count = 0;
std::mutex entry_lock;

}  // namespace

// [main thread & right after the host loaded the module] Every call needs
// its ModuleExit.
extern "C" __attribute__((visibility("default"))) bool ModuleEntry(void *) {
  const std::lock_guard<std::mutex> hold(entry_lock);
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

// [main thread & before the host unloads the module] The folders go with the
// last exit.
extern "C" __attribute__((visibility("default"))) bool ModuleExit() {
  const std::lock_guard<std::mutex> hold(entry_lock);
  if (entry_count > 0 && --entry_count == 0) module_dirs_clear();
  return true;
}

// [any thread but audio & between ModuleEntry and ModuleExit]
extern "C" __attribute__((visibility("default"))) IPluginFactory3 *GetPluginFactory() {
  return &plugin_factory;
}
