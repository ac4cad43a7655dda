/*
 * Builds the test harness around the built loader DLL. The constructor makes the runtime base
 * folder, enters a single-threaded apartment, loads the DLL from its Wine path, looks up its
 * CreateCoreWebView2EnvironmentWithOptions export, and creates the options object and the
 * user-data path. call passes these same objects to the export, so client_line can rebuild the
 * exact line the recording client should write from their addresses. client_calls keeps only the
 * recorded lines that start with "client ". The destructor undoes the setup in reverse order.
 */
#include "loader_fixture.h"

#include <cstdio>

#ifndef SKARROW_WEBVIEW2_LOADER_FILE
#error "SKARROW_WEBVIEW2_LOADER_FILE names our built WebView2Loader.dll"
#endif

HRESULT STDMETHODCALLTYPE counting_handler::QueryInterface(REFIID iid, void **out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler) {
    *out = this;
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Keeps the last error code and counts calls; code starts at E_PENDING, so an untouched value
// shows Invoke never ran.
HRESULT STDMETHODCALLTYPE counting_handler::Invoke(HRESULT error_code, ICoreWebView2Environment *) {
  ++calls;
  code = error_code;
  return S_OK;
}

loader_fixture::loader_fixture() {
  // Members f and runtime are built before this body runs, so base is already set; an existing
  // folder is fine.
  CreateDirectoryA(runtime.base.c_str(), nullptr);
  // The editor calls the entry inside a single-threaded apartment.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  loader = LoadLibraryW(wide_of(wine_path(SKARROW_WEBVIEW2_LOADER_FILE)).c_str());
  if (loader)
    create = reinterpret_cast<create_environment_entry>(
        reinterpret_cast<void *>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  options = WV2EnvironmentOptions::create();
  user_data = wide_of(f.folder + "\\tmp\\vino1");
}

loader_fixture::~loader_fixture() {
  if (options) options->Release();
  if (loader) FreeLibrary(loader);
  CoUninitialize();
}

HRESULT loader_fixture::call(PCWSTR browser_folder) {
  // create is null when LoadLibraryW or GetProcAddress failed, so check it before calling.
  return create(browser_folder, user_data.c_str(), options, &handler);
}

std::vector<std::string> loader_fixture::client_calls() const {
  std::vector<std::string> out;
  for (const std::string &entry : f.records(nullptr))
    if (entry.rfind("client ", 0) == 0) out.push_back(entry);
  return out;
}

std::string loader_fixture::client_line(const std::wstring &folder, int runtime_type,
                                        const std::wstring &user_data, const void *options,
                                        const void *handler) {
  char pointers[64];
  snprintf(pointers, sizeof pointers, " %p %p", options, handler);
  return "client " + utf8_of(folder) + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll 1 " +
         std::to_string(runtime_type) + " " + utf8_of(user_data) + pointers;
}

bool loader_fixture::client_loaded() { return GetModuleHandleW(L"EmbeddedBrowserWebView.dll") != nullptr; }
