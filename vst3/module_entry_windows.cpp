// The Windows entry points: DllMain records where the module lives,
// GetPluginFactory hands out the static factory.
#include <windows.h>

#include <cstdlib>

#include "factory.h"
#include "module_dirs.h"

namespace {

// Attaches not yet matched by a detach. A plain int is enough: the system
// calls DllMain under its loader lock, one call at a time, and only on the
// first load into a process and the last unload from it.
int attach_count = 0;

// A new UTF-8 copy of a UTF-16 text, or null when it does not convert
// (an unpaired surrogate) or memory runs out.
char *utf8_of(const wchar_t *text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return nullptr;
  char *out = static_cast<char *>(std::malloc(size_t(bytes)));
  if (out && WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out, bytes, nullptr, nullptr) != bytes) {
    std::free(out);
    return nullptr;
  }
  return out;
}

// The module file's full path in UTF-8, or null. Asked in UTF-16 and
// converted strictly: the ANSI code page cannot name every folder a user's
// name puts in the path.
char *query_module_path() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&query_module_path), &module))
    return nullptr;
  DWORD capacity = 260;
  for (;;) {
    wchar_t *wide = static_cast<wchar_t *>(std::malloc(capacity * sizeof(wchar_t)));
    if (!wide) return nullptr;
    const DWORD length = GetModuleFileNameW(module, wide, capacity);
    if (length == 0) {
      std::free(wide);
      return nullptr;
    }
    if (length < capacity) {
      char *path = utf8_of(wide);
      std::free(wide);
      return path;
    }
    // The name filled the whole buffer: it may have been cut.
    std::free(wide);
    if (capacity > 0x7FFFFFFF / 2 / sizeof(wchar_t)) return nullptr;
    capacity *= 2;
  }
}

}  // namespace

// [any thread, under the system's loader lock] The thread that loads or
// unloads the module; nothing here loads another library or waits.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (attach_count != 0) {
      ++attach_count;
      return TRUE;
    }
    char *path = query_module_path();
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
