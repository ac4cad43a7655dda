// The Windows entry points: DllMain records where the module lives,
// GetPluginFactory hands out the static factory.
#include <windows.h>

#include <cstdlib>

#include "factory.h"
#include "module_dirs.h"
#include "module_path.h"

namespace {

int attach_count = 0;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (attach_count != 0) {
      ++attach_count;
      return TRUE;
    }
    char *path = module_path_query();
    if (!path) return FALSE;
    const int set = module_dirs_set(path, '\\');
    std::free(path);
    if (set != 0) return FALSE;
    attach_count = 1;
  } else if (reason == DLL_PROCESS_DETACH) {
    if (attach_count > 0 && --attach_count == 0) module_dirs_clear();
  }
  return TRUE;
}

extern "C" IPluginFactory3 *GetPluginFactory() { return &plugin_factory; }
