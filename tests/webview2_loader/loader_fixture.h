// Our WebView2Loader.dll over a runtime installed for the test: the editor
// fixture's stand-in runtime behind the recording client, and what the
// client was asked to do.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <string>
#include <vector>

#include "editor_fixture.h"
#include "runtime_install.h"
#include "wv2_environment_options.h"

using create_environment_entry = HRESULT(STDAPICALLTYPE *)(PCWSTR, PCWSTR, IUnknown *, IUnknown *);

// An environment-completed handler that counts its calls.
struct counting_handler final : ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler {
  LONG refs = 1;
  int calls = 0;
  HRESULT code = E_PENDING;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, ICoreWebView2Environment *) override;
};

struct loader_fixture {
  loader_fixture();
  ~loader_fixture();

  editor_fixture f;
  runtime_install runtime{f.folder + "\\runtimes"};
  HMODULE loader = nullptr;
  create_environment_entry create = nullptr;
  WV2EnvironmentOptions *options = nullptr;
  counting_handler handler;
  std::wstring user_data;  // a folder in the test's own temporary folder

  // The entry as the editor calls it, with this fixture's objects.
  HRESULT call(PCWSTR browser_folder = nullptr);

  // What the client received, one line per call: its own path, the check
  // flag, the runtime type, the user-data folder, the options and the
  // handler.
  std::vector<std::string> client_calls() const;
  // The line the client records when <folder> is asked for an editor with
  // the given objects.
  static std::string client_line(const std::wstring &folder, int runtime_type, const std::wstring &user_data,
                                 const void *options, const void *handler);
  // Whether a client library from anywhere is loaded in this process.
  static bool client_loaded();
};
