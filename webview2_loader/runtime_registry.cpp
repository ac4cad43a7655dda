#include "runtime_registry.h"

#include <windows.h>

#include "runtime_location.h"

namespace {

// The updater's state for the runtime's stable channel; the value holds the
// installed version folder.
constexpr wchar_t runtime_key[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t runtime_value[] = L"EBWebView";

// The updater is a 32-bit program: its keys live in the 32-bit view, which a
// 64-bit process must ask for.
constexpr REGSAM runtime_key_access = KEY_READ | KEY_WOW64_32KEY;

size_t read_location(HKEY hive, wchar_t *folder, size_t capacity) {
  HKEY key;
  if (RegOpenKeyExW(hive, runtime_key, 0, runtime_key_access, &key) != ERROR_SUCCESS) return 0;
  DWORD type = REG_NONE;
  DWORD bytes = static_cast<DWORD>((capacity - 1) * sizeof(wchar_t));  // room left for a terminator
  LONG status =
      RegQueryValueExW(key, runtime_value, nullptr, &type, reinterpret_cast<BYTE *>(folder), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return 0;
  return runtime_location_of_value(folder, bytes);
}

}  // namespace

size_t runtime_registry_folder(wchar_t *folder, size_t capacity) {
  const HKEY hives[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
  for (HKEY hive : hives)
    if (size_t chars = read_location(hive, folder, capacity)) return chars;
  folder[0] = 0;
  return 0;
}
