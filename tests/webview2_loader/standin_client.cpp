// The browser runtime's client library as the loader tests install it
// (<runtime folder>\EBWebView\x64\EmbeddedBrowserWebView.dll): records the
// arguments it receives, then hands the request to the stand-in runtime,
// which a test copies beside it as "standin_runtime.dll" (a name of its own,
// so it cannot be mistaken for the loader, which is WebView2Loader.dll too).
#include <windows.h>
#include <unknwn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "standin_probe.h"

namespace {

HMODULE self = nullptr;

using create_environment = HRESULT(STDAPICALLTYPE *)(PCWSTR, PCWSTR, IUnknown *, IUnknown *);

void record(const char *format, ...) {
  va_list args;
  va_start(args, format);
  standin_probe_record(standin_probe_from_environment(), nullptr, format, args);
  va_end(args);
}

void utf8(const wchar_t *text, char *out, int size) {
  if (!text) {
    snprintf(out, static_cast<size_t>(size), "(null)");
    return;
  }
  if (WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size, nullptr, nullptr) <= 0) out[0] = 0;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance, int runtime_type,
                                                PCWSTR user_data_folder, IUnknown *options,
                                                IUnknown *handler) {
  wchar_t path[MAX_PATH];
  DWORD chars = GetModuleFileNameW(self, path, MAX_PATH);
  if (chars == 0 || chars >= MAX_PATH) return E_UNEXPECTED;
  char own[MAX_PATH * 3], data[MAX_PATH * 3];
  utf8(path, own, sizeof own);
  utf8(user_data_folder, data, sizeof data);
  record("client %s %d %d %s %p %p", own, check_running_instance ? 1 : 0, runtime_type, data,
         static_cast<void *>(options), static_cast<void *>(handler));

  wchar_t *name = wcsrchr(path, L'\\');
  if (!name || static_cast<size_t>(name - path) + 21 >= MAX_PATH) return E_UNEXPECTED;
  wcscpy(name, L"\\standin_runtime.dll");
  HMODULE runtime = LoadLibraryW(path);
  auto entry = runtime ? reinterpret_cast<create_environment>(reinterpret_cast<void *>(
                             GetProcAddress(runtime, "CreateCoreWebView2EnvironmentWithOptions")))
                       : nullptr;
  if (!entry) return E_UNEXPECTED;
  // The stand-in runtime stays loaded like the client: its objects outlive the call.
  return entry(nullptr, user_data_folder, options, handler);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void *) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}
