// The Windows entry points: DllMain records where the module lives,
// GetPluginFactory hands out the static factory.
#include <windows.h>

#include <cstdlib>

#include "factory.h"
#include "module_dirs.h"
#include "module_path.h"

namespace {

// Attaches not yet matched by a detach. A plain int is enough: the system
// calls DllMain under its loader lock, one call at a time, and only on the
// first load into a process and the last unload from it.
int attach_count = 0;

}  // namespace

// [any thread, under the system's loader lock] The thread that loads or
// unloads the module; nothing here loads another library or waits.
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

// [any thread but audio & while the module is loaded]
extern "C" IPluginFactory3 *GetPluginFactory() { return &plugin_factory; }
