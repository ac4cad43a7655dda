/*
 * Sets up a browser runtime for one test, both on disk and in the registry. add_folder builds
 * <base>\<name>\EBWebView\x64 and copies the client library and the runtime DLL from the build
 * tree, whose paths wine_path turns into Wine paths. add_key, set_text and set_value each open the
 * same key, creating it if needed, in the hive and view that runtime_location selects, and they
 * write the EBWebView value. clear deletes that key and then its two parents in all three
 * locations. It runs both on construction and on destruction, so a stopped earlier run leaves
 * nothing behind.
 */
#include "runtime_install.h"

#include <cstdio>

#ifndef STANDIN_CLIENT_DIR
#error "STANDIN_CLIENT_DIR names the folder of the stand-in client builds"
#endif
#ifndef STANDIN_RUNTIME
#error "STANDIN_RUNTIME names the stand-in runtime"
#endif

namespace {

constexpr wchar_t key_path[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// The parents the key needed, deepest first; removed when nothing else is in them.
constexpr const wchar_t *parent_paths[] = {L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState",
                                           L"SOFTWARE\\Microsoft\\EdgeUpdate"};

// user maps to HKEY_CURRENT_USER; machine and machine_64 share HKEY_LOCAL_MACHINE and differ only
// in view_of.
HKEY hive_of(runtime_location where) {
  return where == runtime_location::user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// Only machine_64 reads the 64-bit view; machine and user both use the 32-bit view.
REGSAM view_of(runtime_location where) {
  return where == runtime_location::machine_64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

HKEY create_key(runtime_location where) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyExW(hive_of(where), key_path, 0, nullptr, 0, KEY_WRITE | view_of(where), nullptr,
                                &key, nullptr);
  if (status != ERROR_SUCCESS) {
    fprintf(stderr, "cannot create the runtime key: %ld\n", status);
    return nullptr;
  }
  return key;
}

}  // namespace

// For example, /tmp/b/x.dll becomes Z:\tmp\b\x.dll.
std::string wine_path(std::string unix_path) {
  for (char &c : unix_path)
    if (c == '/') c = '\\';
  return "Z:" + unix_path;
}

std::wstring wide_of(const std::string &text) {
  int chars = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  // chars includes the terminator, so "ab" gives chars 3 and a string of 2. An empty text or a
  // failed conversion leaves the string empty and skips the second call.
  std::wstring out(static_cast<size_t>(chars > 0 ? chars - 1 : 0), L'\0');
  if (chars > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), chars);
  return out;
}

runtime_install::runtime_install(std::string base_folder) : base(std::move(base_folder)) { clear(); }

runtime_install::~runtime_install() { clear(); }

std::wstring runtime_install::add_folder(const std::string &name, const char *client) {
  std::string folder = base + "\\" + name;
  std::string path = folder + "\\EBWebView\\x64";
  // Every folder on the way that is not there yet.
  for (size_t end = path.find('\\', base.size() + 1); end != std::string::npos;
       end = path.find('\\', end + 1))
    CreateDirectoryA(path.substr(0, end).c_str(), nullptr);
  CreateDirectoryA(path.c_str(), nullptr);
  if (*client) {
    std::string source =
        wine_path(std::string(STANDIN_CLIENT_DIR) + "/" + client + "/EmbeddedBrowserWebView.dll");
    if (!CopyFileA(source.c_str(), (path + "\\EmbeddedBrowserWebView.dll").c_str(), FALSE))
      fprintf(stderr, "cannot copy %s\n", source.c_str());
    CopyFileA(wine_path(STANDIN_RUNTIME).c_str(), (path + "\\standin_runtime.dll").c_str(), FALSE);
  }
  return wide_of(folder);
}

void runtime_install::add_key(runtime_location where) {
  if (HKEY key = create_key(where)) RegCloseKey(key);
}

void runtime_install::set_text(runtime_location where, const std::wstring &text) {
  // The size includes the terminator: a 3-character text writes (3+1)*2 = 8 bytes.
  set_value(where, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void runtime_install::set_value(runtime_location where, DWORD type, const void *data, DWORD bytes) {
  HKEY key = create_key(where);
  if (!key) return;
  LONG status = RegSetValueExW(key, L"EBWebView", 0, type, static_cast<const BYTE *>(data), bytes);
  if (status != ERROR_SUCCESS) fprintf(stderr, "cannot set the runtime value: %ld\n", status);
  RegCloseKey(key);
}

void runtime_install::clear() {
  for (runtime_location where :
       {runtime_location::machine, runtime_location::user, runtime_location::machine_64}) {
    RegDeleteKeyExW(hive_of(where), key_path, view_of(where), 0);
    // Parents go deepest first. RegDeleteKeyExW will not delete a key that still has subkeys, so a
    // parent holding other keys stays.
    for (const wchar_t *parent : parent_paths) RegDeleteKeyExW(hive_of(where), parent, view_of(where), 0);
  }
}

bool runtime_install::machine_key_in_32_bit_view() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_path, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}
