#include <windows.h>

#include <cstdlib>

#include "module_path.h"

namespace {

// A new UTF-8 copy of a UTF-16 text, or null when it does not convert (an
// unpaired surrogate) or memory runs out.
char *utf8_of(const wchar_t *text) {
  const int bytes =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return nullptr;
  char *out = static_cast<char *>(std::malloc(size_t(bytes)));
  if (out &&
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out, bytes, nullptr, nullptr) != bytes) {
    std::free(out);
    return nullptr;
  }
  return out;
}

}  // namespace

char *module_path_query() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&module_path_query), &module))
    return nullptr;
  for (DWORD capacity = 260; capacity <= 32768; capacity *= 2) {
    wchar_t *wide = static_cast<wchar_t *>(std::malloc(capacity * sizeof(wchar_t)));
    if (!wide) return nullptr;
    const DWORD length = GetModuleFileNameW(module, wide, capacity);
    char *path = length > 0 && length < capacity ? utf8_of(wide) : nullptr;
    std::free(wide);
    if (length == 0 || length < capacity) return path;
    // The name filled the whole buffer: it may have been cut.
  }
  return nullptr;
}
