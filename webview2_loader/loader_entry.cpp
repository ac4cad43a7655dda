// WebView2Loader.dll: the browser runtime's published entry point, which
// finds the runtime's client library and hands it the caller's request.
#include <windows.h>
#include <unknwn.h>

#include "runtime_client.h"
#include "runtime_registry.h"

namespace {

// Room for the runtime folder and the client's place in it. Installers write
// folders far shorter; the system's library loader takes no longer paths
// without the long-path prefix anyway.
constexpr size_t path_capacity = 4096;

// A fixed-version folder given relative is taken from the program's own
// folder, as the entry's published meaning has it.
bool is_relative(const wchar_t *folder) {
  return folder[0] != L'\\' && folder[0] != L'/' && !(folder[0] && folder[1] == L':');
}

// The program's folder with its closing backslash; 0 when it does not fit.
size_t program_folder(wchar_t *path, size_t room) {
  DWORD chars = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(room));
  if (chars == 0 || chars >= room) return 0;
  while (chars > 0 && path[chars - 1] != L'\\') --chars;
  return chars;
}

}  // namespace

// Published prototype: (browser folder, user-data folder, environment options,
// environment-completed handler). A null or empty browser folder means the
// installed runtime; otherwise the folder (absolute, or relative to the
// program's folder) holds a fixed-version runtime.
// [editor thread] (inside its single-threaded COM apartment, which the
// client requires).
extern "C" HRESULT __stdcall CreateCoreWebView2EnvironmentWithOptions(const wchar_t *browser_folder,
                                                                      const wchar_t *user_data_folder,
                                                                      IUnknown *options,
                                                                      IUnknown *completed_handler) {
  wchar_t path[path_capacity];
  const size_t room = path_capacity - runtime_client_suffix_chars();  // terminator included
  size_t chars = 0;
  runtime_type type = runtime_type_installed;
  if (browser_folder && browser_folder[0]) {
    if (is_relative(browser_folder) && (chars = program_folder(path, room)) == 0)
      return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    for (const wchar_t *c = browser_folder; *c; ++c) {
      if (chars + 1 == room) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
      path[chars++] = *c;
    }
    type = runtime_type_fixed_version;
  } else {
    chars = runtime_registry_folder(path, room);
    if (chars == 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  return runtime_client_create_environment(path, chars, type, user_data_folder, options, completed_handler);
}
