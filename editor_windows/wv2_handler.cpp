/*
 * Runs an editor's browser from start to page traffic. The environment callback asks that
 * environment for a controller, with this same object as the completion handler. The controller
 * callback then runs set_up, which switches browser features off, sizes the view to the editor
 * window, registers this object for three events and navigates to the copied page path. Each
 * failed step, and the end of the controller callback, posts WM_EDITOR_READY to the editor window.
 * After that, page messages arrive as UTF-8 at editor_host_handle_page_message, and navigation or
 * new-window requests for anything but a file: URI are stopped and handed to open_external_link.
 */
#include "wv2_handler.h"

#include "editor_host.h"
#include "wv2_external_link.h"
#include "wv2_task_memory.h"

#include <cstdlib>
#include <cwchar>
#include <new>

namespace {

// wParam carries 1 for ready and 0 for failure. The message is posted, so the window sees it only
// after the current callback has returned to the message loop.
void report_ready(editor_host *host, bool ready) {
  PostMessageW(host->editor_window, WM_EDITOR_READY, ready ? 1 : 0, 0);
}

bool is_file_uri(const wchar_t *uri) { return wcsncmp(uri, L"file:", 5) == 0; }

// Lets go of the reference and nulls the pointer, so a null object or a second call does nothing.
template <typename T>
void release(T *&object) {
  if (object) object->Release();
  object = nullptr;
}

// Where object offers the interface, applies set to it and lets it go again.
// The settings made so are optional: an older runtime lacks them.
template <typename Interface, typename Set>
void with_interface(IUnknown *object, REFIID iid, Set set) {
  // Starts null, so the release below is harmless when QueryInterface fails without writing it.
  Interface *face = nullptr;
  if (SUCCEEDED(object->QueryInterface(iid, reinterpret_cast<void **>(&face))) && face) set(face);
  release(face);
}

}  // namespace

// host is stored as a plain pointer without a count. page_url may be null, and set_up checks that
// before Navigate.
WV2Handler *WV2Handler::create(editor_host *host, const wchar_t *page_path) {
  // With nothrow, a failed allocation yields null instead of an exception.
  auto *handler = new (std::nothrow) WV2Handler;
  if (!handler) return nullptr;
  handler->host = host;
  handler->page_url = wv2_task_copy(page_path);
  return handler;
}

// CoTaskMemFree accepts null, so a handler whose copy failed is destroyed the same way.
WV2Handler::~WV2Handler() { CoTaskMemFree(page_url); }

// Each interface id is answered by casting to its own base, so the pointer differs per interface.
// IUnknown goes through the environment-completed base, which keeps identity comparisons
// consistent.
HRESULT STDMETHODCALLTYPE WV2Handler::QueryInterface(REFIID iid, void **out) {
  if (!out) return E_POINTER;
  if (iid == IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler || iid == IID_IUnknown)
    *out = static_cast<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *>(this);
  else if (iid == IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
    *out = static_cast<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *>(this);
  else if (iid == IID_ICoreWebView2WebMessageReceivedEventHandler)
    *out = static_cast<ICoreWebView2WebMessageReceivedEventHandler *>(this);
  else if (iid == IID_ICoreWebView2NavigationStartingEventHandler)
    *out = static_cast<ICoreWebView2NavigationStartingEventHandler *>(this);
  else if (iid == IID_ICoreWebView2NewWindowRequestedEventHandler)
    *out = static_cast<ICoreWebView2NewWindowRequestedEventHandler *>(this);
  else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Every successful answer adds a reference, as COM requires of QueryInterface.
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE WV2Handler::AddRef() { return ++ref_count; }

// The object is deleted when the count reaches zero. The value returned is the count after the
// decrement.
ULONG STDMETHODCALLTYPE WV2Handler::Release() {
  ULONG left = --ref_count;
  if (left == 0) delete this;
  return left;
}

// On success nothing is reported yet, because readiness comes from the controller callback. A null
// environment counts as E_POINTER. Any failure is reported as not ready and its code is returned.
HRESULT STDMETHODCALLTYPE WV2Handler::Invoke(HRESULT error_code, ICoreWebView2Environment *environment) {
  HRESULT result = error_code;
  if (SUCCEEDED(error_code)) {
    result = environment ? environment->CreateCoreWebView2Controller(
                               host->editor_window,
                               static_cast<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *>(this))
                         : E_POINTER;
    if (SUCCEEDED(result)) return S_OK;
  }
  report_ready(host, false);
  return result;
}

// Every path reports exactly once: a failed or missing controller is reported as not ready, and
// otherwise set_up's outcome decides.
HRESULT STDMETHODCALLTYPE WV2Handler::Invoke(HRESULT error_code, ICoreWebView2Controller *controller) {
  if (FAILED(error_code) || !controller) {
    report_ready(host, false);
    return error_code;
  }
  HRESULT result = set_up(controller);
  report_ready(host, SUCCEEDED(result));
  return result;
}

// Configures a new browser and starts the page; the controller is kept only
// when every step that must succeed did.
HRESULT WV2Handler::set_up(ICoreWebView2Controller *controller) {
  // Both start null, so the releases at the end are correct whichever step stopped the chain.
  ICoreWebView2 *view = nullptr;
  ICoreWebView2Settings *settings = nullptr;
  bool ok = SUCCEEDED(controller->get_CoreWebView2(&view)) && view &&
            SUCCEEDED(view->get_Settings(&settings)) && settings;
  if (ok) {
    // These results are ignored. A setting that fails to apply leaves the runtime's value in
    // place, and setup continues.
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_AreDefaultScriptDialogsEnabled(FALSE);
    with_interface<ICoreWebView2Settings3>(settings, IID_ICoreWebView2Settings3,
                                           [](auto *s3) { s3->put_AreBrowserAcceleratorKeysEnabled(FALSE); });
    with_interface<ICoreWebView2Settings4>(settings, IID_ICoreWebView2Settings4, [](auto *s4) {
      s4->put_IsPasswordAutosaveEnabled(FALSE);
      s4->put_IsGeneralAutofillEnabled(FALSE);
    });
    with_interface<ICoreWebView2Settings5>(settings, IID_ICoreWebView2Settings5,
                                           [](auto *s5) { s5->put_IsPinchZoomEnabled(FALSE); });
    with_interface<ICoreWebView2Settings6>(settings, IID_ICoreWebView2Settings6,
                                           [](auto *s6) { s6->put_IsSwipeNavigationEnabled(FALSE); });
    // The controller, not the settings, is asked for this interface.
    with_interface<ICoreWebView2Controller4>(controller, IID_ICoreWebView2Controller4,
                                             [](auto *c4) { c4->put_AllowExternalDrop(FALSE); });

    // The bounds are the editor window's client rectangle at this moment. The handlers are
    // registered before Navigate, so the page's own first navigation already passes the file:
    // check.
    RECT bounds;
    // One token receives all three registrations, each overwriting the last. It is local, so none
    // of the registrations can be removed through it later.
    wv2_registration_token token;
    // Exactly S_OK: any other answer, even a success code, means the setting
    // may not be in force.
    ok = settings->put_IsScriptEnabled(TRUE) == S_OK &&
         SUCCEEDED(settings->put_AreHostObjectsAllowed(TRUE)) &&
         GetClientRect(host->editor_window, &bounds) && SUCCEEDED(controller->put_Bounds(bounds)) &&
         SUCCEEDED(view->add_WebMessageReceived(this, &token)) &&
         SUCCEEDED(view->add_NavigationStarting(this, &token)) &&
         SUCCEEDED(view->add_NewWindowRequested(this, &token)) && page_url &&
         SUCCEEDED(view->Navigate(page_url));
  }
  // The view and the settings are released on both outcomes; only the controller is kept.
  release(settings);
  release(view);
  // Whichever step failed, the caller sees E_FAIL, so the step's own error code is lost.
  if (!ok) return E_FAIL;
  // The host takes the reference added on the next line.
  host->browser_controller = controller;
  controller->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WV2Handler::Invoke(ICoreWebView2 *,
                                             ICoreWebView2WebMessageReceivedEventArgs *args) {
  LPWSTR text = nullptr;
  // A failure is returned as it is, and nothing reaches the editor.
  HRESULT result = args->TryGetWebMessageAsString(&text);
  if (FAILED(result)) return result;
  if (!text) return E_POINTER;
  // The first call only measures. With length −1 the count includes the terminator, so L"ok" gives
  // 3. WC_ERR_INVALID_CHARS makes a lone surrogate fail with 0, and such a message is dropped.
  int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) {
    DWORD error = GetLastError();
    CoTaskMemFree(text);
    // If GetLastError gives 0 for a failed conversion, E_FAIL is returned instead.
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  // A result of up to 1024 bytes, terminator included, uses the member buffer; 1025 bytes or more
  // are allocated. The buffer is shared by all calls, so calls must not overlap.
  char *utf8 = message_buffer;
  if (static_cast<size_t>(bytes) > sizeof message_buffer) {
    utf8 = static_cast<char *>(malloc(static_cast<size_t>(bytes)));
    if (!utf8) {
      CoTaskMemFree(text);
      return E_OUTOFMEMORY;
    }
  }
  // The second conversion's result is not checked. It converts the same text into the size the
  // first call measured.
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, utf8, bytes, nullptr, nullptr);
  editor_host_handle_page_message(host, utf8);
  // Only a heap buffer is freed; the member buffer stays.
  if (utf8 != message_buffer) free(utf8);
  CoTaskMemFree(text);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WV2Handler::Invoke(ICoreWebView2 *,
                                             ICoreWebView2NavigationStartingEventArgs *args) {
  LPWSTR uri = nullptr;
  // The URI is task memory, freed below on every path after a successful get_Uri.
  HRESULT result = args->get_Uri(&uri);
  if (FAILED(result)) return result;
  // A null URI is cancelled and opens nothing. A non-file URI is cancelled and passed to
  // open_external_link, which waits for the started process, so this callback returns only after
  // that process ends.
  if (!uri || !is_file_uri(uri)) {
    args->put_Cancel(TRUE);
    if (uri) open_external_link(uri);
  }
  CoTaskMemFree(uri);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WV2Handler::Invoke(ICoreWebView2 *,
                                             ICoreWebView2NewWindowRequestedEventArgs *args) {
  LPWSTR uri = nullptr;
  HRESULT result = args->get_Uri(&uri);
  if (FAILED(result)) return result;
  if (!uri || !is_file_uri(uri)) {
    // Marking the request handled keeps the runtime from opening a window for it. A file: URI is
    // left unhandled, so the runtime deals with it.
    args->put_Handled(TRUE);
    if (uri) open_external_link(uri);
  }
  CoTaskMemFree(uri);
  return S_OK;
}
