#include "runtime_client.h"

namespace {

constexpr wchar_t client_suffix[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr size_t client_suffix_chars = sizeof client_suffix / sizeof client_suffix[0] - 1;

// The client's export: (check for a running browser instance, runtime type,
// user-data folder, environment options, completion handler).
using create_environment_internal = HRESULT(__stdcall *)(bool, int, const wchar_t *, IUnknown *, IUnknown *);
constexpr char client_entry[] = "CreateWebViewEnvironmentWithOptionsInternal";

// A failure code for the thread's last error, which a failed call should
// have set; E_FAIL if it did not.
HRESULT last_error_result() {
  DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

size_t runtime_client_suffix_chars() { return client_suffix_chars; }

HRESULT runtime_client_create_environment(wchar_t *folder, size_t chars, runtime_type type,
                                          const wchar_t *user_data_folder, IUnknown *options,
                                          IUnknown *completed_handler) {
  for (size_t i = 0; i <= client_suffix_chars; ++i) folder[chars + i] = client_suffix[i];
  // The client's own dependencies lie beside it.
  HMODULE client = LoadLibraryExW(folder, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!client) return last_error_result();
  auto entry = reinterpret_cast<create_environment_internal>(
      reinterpret_cast<void *>(GetProcAddress(client, client_entry)));
  if (!entry) {
    HRESULT result = last_error_result();
    FreeLibrary(client);
    return result;
  }
  return entry(true, type, user_data_folder, options, completed_handler);
}
