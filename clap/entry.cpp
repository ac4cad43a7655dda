// The exported entry: init and deinit counted, so a host may pair them as
// often as it likes; the module's folder is known from the first init to the
// last deinit.
#include <cstdlib>
#include <cstring>

#include "abi_preset_discovery.h"
#include "descriptor.h"
#include "module_dir.h"
#include "module_path.h"

namespace {

int init_count = 0;

// [main-thread]
bool init(const char *) {
  if (init_count > 0) {
    ++init_count;
    return true;
  }
  char *path = module_path_query();
  if (!path) return false;
  clap_module_dir = clap_folder_of(path);
  std::free(path);
  if (!clap_module_dir) return false;
  init_count = 1;
  return true;
}

// [main-thread] A deinit without its init does nothing.
void deinit() {
  if (init_count > 0 && --init_count == 0) {
    std::free(clap_module_dir);
    clap_module_dir = nullptr;
  }
}

// [thread-safe]
const void *get_factory(const char *id) {
  if (!id) return nullptr;
  if (std::strcmp(id, clap_plugin_factory_id) == 0) return &clap_skarrow_factory;
  if (std::strcmp(id, clap_preset_discovery_factory_id) == 0 ||
      std::strcmp(id, clap_preset_discovery_factory_id_compat) == 0)
    return &clap_skarrow_preset_discovery_factory;
  return nullptr;
}

}  // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry = {clap_version_built, init, deinit, get_factory};
