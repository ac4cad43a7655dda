// The runtime's client library, which creates the browser environment:
// "<runtime folder>\EBWebView\x64\EmbeddedBrowserWebView.dll".
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstddef>

// How the client finds its browser: an installed runtime (the updater's
// version folder) or a fixed-version one in a folder the caller names.
enum runtime_type : int {
  runtime_type_installed = 0,
  runtime_type_fixed_version = 1,
};

// UTF-16 units the client's path takes beyond the runtime folder.
size_t runtime_client_suffix_chars();

// Appends the client's place to `folder` (which holds `chars` units and has
// room for runtime_client_suffix_chars() more plus the terminator), loads
// the client and hands it the request. The client stays loaded for the life
// of the process: the objects it creates outlive this call. Returns the
// client's own result, or the failure to load it or to find its entry (a
// client without the entry is unloaded again).
HRESULT runtime_client_create_environment(wchar_t *folder, size_t chars, runtime_type type,
                                          const wchar_t *user_data_folder, IUnknown *options,
                                          IUnknown *completed_handler);
