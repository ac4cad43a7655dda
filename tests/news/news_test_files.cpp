/*
 * Windows helpers for the news tests: UTF-8 and UTF-16 conversion, a fresh temporary folder per
 * test, recursive removal, control of APPDATA, whole-file binary reads and writes, and sorted
 * folder listings. Removal lists each folder in UTF-8 and widens each name back to UTF-16 as it
 * recurses, so names must survive both conversions.
 */
#include "news_test_support.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Eight distinct static bytes give eight distinct addresses: n and n + 8 share one. The recorder
// only stores the pointer, so what lies there never matters.
void *news_test_host(int n) {
  static char hosts[8];
  return &hosts[n % 8];
}

std::wstring news_test_widen(const std::string &text) {
  // UTF-8 never needs more UTF-16 units than it has bytes, so the byte count is a large enough
  // buffer; the result is cut to the count returned, which is 0 on failure and so gives an empty
  // string.
  std::wstring wide(text.size(), L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
  wide.resize(size_t(n));
  return wide;
}

std::string news_test_narrow(const std::wstring &text) {
  // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
  // units, so three bytes per unit is always enough.
  std::string narrow(text.size() * 3, '\0');
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), int(narrow.size()),
                              nullptr, nullptr);
  narrow.resize(size_t(n));
  return narrow;
}

std::wstring news_test_make_temp_folder() {
  static int counter = 0;
  wchar_t temp[MAX_PATH + 1];
  // A result larger than the buffer is the size the path would need, so it is failure like 0; the
  // path ends in a backslash, so the name is appended directly.
  DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return {};
  wchar_t name[64];
  swprintf(name, 64, L"skarrow-news-%lu-%d", GetCurrentProcessId(), counter++);
  std::wstring folder = std::wstring(temp) + name;
  // A folder left by an earlier process with the same id and counter is removed first, so the test
  // starts empty.
  news_test_remove_tree(folder);
  return CreateDirectoryW(folder.c_str(), nullptr) ? folder : std::wstring();
}

void news_test_remove_tree(const std::wstring &path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  // Every entry is deleted before RemoveDirectoryW, which removes only empty folders.
  for (const std::string &name : news_test_list(path))
    news_test_remove_tree(path + L"\\" + news_test_widen(name));
  RemoveDirectoryW(path.c_str());
}

bool news_test_set_appdata(const std::wstring &value) {
  // A null value deletes the variable instead of setting it empty.
  return SetEnvironmentVariableW(L"APPDATA", value.empty() ? nullptr : value.c_str());
}

std::wstring news_test_appdata() {
  wchar_t value[1024];
  DWORD n = GetEnvironmentVariableW(L"APPDATA", value, 1024);
  // 0 means unset, and a value of 1024 units or more returns the size it needs; both give an empty
  // string.
  return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

bool news_test_read_raw(const std::wstring &path, std::string &content) {
  FILE *file = _wfopen(path.c_str(), L"rb");
  if (!file) return false;
  content.clear();
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
  // fread returns 0 both at the end and on an error; ferror tells them apart.
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

bool news_test_write_raw(const std::wstring &path, const std::string &content) {
  FILE *file = _wfopen(path.c_str(), L"wb");
  if (!file) return false;
  bool ok = fwrite(content.data(), 1, content.size(), file) == content.size();
  // Buffered bytes reach the disk only at fclose, so its result counts as much as fwrite's.
  return fclose(file) == 0 && ok;
}

bool news_test_exists(const std::wstring &path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool news_test_is_folder(const std::wstring &path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> news_test_list(const std::wstring &folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(news_test_narrow(name));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  // Sorted so tests compare listings without depending on the order FindNextFileW returns.
  std::sort(names.begin(), names.end());
  return names;
}
