/*
 * Checks three things: the declared WebView2 interfaces put each method in the vtable slot the
 * published headers give, the environment-options object keeps and copies its strings through the
 * replaceable task allocator, and the objects count references and answer QueryInterface. The slot
 * test reads member-function pointers through `slot_of`. The options tests read back values and
 * swap `wv2_task_alloc` for a failing one through `failing_task_memory`. The handler test walks
 * every interface the handler answers and checks that they all share one reference count.
 */
#include "wv2_environment_options.h"
#include "wv2_handler.h"
#include "wv2_interfaces.h"
#include "wv2_task_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

namespace {

// The vtable slot a virtual member function occupies (a pointer to a
// virtual member holds one plus the slot's byte offset).
template <typename F, typename C>
size_t slot_of(F C::*member) {
  // Assumes the two-word member-pointer layout in which a virtual member stores one plus its byte
  // offset into the vtable. For example, offset 24 on a 64-bit build is stored as 25, and (25 − 1)
  // / 8 gives slot 3.
  struct {
    uintptr_t pointer;
    ptrdiff_t adjustment;
  } raw;
  // Stops the build if the member pointer is not exactly two words, because the memcpy below would
  // then read the wrong bytes.
  static_assert(sizeof raw == sizeof member);
  memcpy(&raw, &member, sizeof raw);
  return (raw.pointer - 1) / sizeof(void *);
}

// IUnknown takes slots 0 to 2, so each interface's first own method is expected at slot 3. A
// declaration that skips or reorders a method shifts every later slot and makes its row fail.
TEST(webview2_declarations, methods_sit_in_their_published_slots) {
  struct {
    const char *method;
    size_t slot;
    size_t published;
  } slots[] = {
      {"EnvironmentOptions::get_AdditionalBrowserArguments",
       slot_of(&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments), 3},
      {"EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount",
       slot_of(&ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount), 10},
      {"Environment::CreateCoreWebView2Controller",
       slot_of(&ICoreWebView2Environment::CreateCoreWebView2Controller), 3},
      {"Controller::put_IsVisible", slot_of(&ICoreWebView2Controller::put_IsVisible), 4},
      {"Controller::put_Bounds", slot_of(&ICoreWebView2Controller::put_Bounds), 6},
      {"Controller::MoveFocus", slot_of(&ICoreWebView2Controller::MoveFocus), 12},
      {"Controller::Close", slot_of(&ICoreWebView2Controller::Close), 24},
      {"Controller::get_CoreWebView2", slot_of(&ICoreWebView2Controller::get_CoreWebView2), 25},
      {"Controller4::put_AllowExternalDrop", slot_of(&ICoreWebView2Controller4::put_AllowExternalDrop), 37},
      {"WebView::get_Settings", slot_of(&ICoreWebView2::get_Settings), 3},
      {"WebView::Navigate", slot_of(&ICoreWebView2::Navigate), 5},
      {"WebView::add_NavigationStarting", slot_of(&ICoreWebView2::add_NavigationStarting), 7},
      {"WebView::PostWebMessageAsString", slot_of(&ICoreWebView2::PostWebMessageAsString), 33},
      {"WebView::add_WebMessageReceived", slot_of(&ICoreWebView2::add_WebMessageReceived), 34},
      {"WebView::add_NewWindowRequested", slot_of(&ICoreWebView2::add_NewWindowRequested), 44},
      {"Settings::put_IsScriptEnabled", slot_of(&ICoreWebView2Settings::put_IsScriptEnabled), 4},
      {"Settings::put_AreDefaultScriptDialogsEnabled",
       slot_of(&ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled), 8},
      {"Settings::put_IsStatusBarEnabled", slot_of(&ICoreWebView2Settings::put_IsStatusBarEnabled), 10},
      {"Settings::put_AreDevToolsEnabled", slot_of(&ICoreWebView2Settings::put_AreDevToolsEnabled), 12},
      {"Settings::put_AreDefaultContextMenusEnabled",
       slot_of(&ICoreWebView2Settings::put_AreDefaultContextMenusEnabled), 14},
      {"Settings::put_AreHostObjectsAllowed", slot_of(&ICoreWebView2Settings::put_AreHostObjectsAllowed), 16},
      {"Settings::put_IsZoomControlEnabled", slot_of(&ICoreWebView2Settings::put_IsZoomControlEnabled), 18},
      {"Settings3::put_AreBrowserAcceleratorKeysEnabled",
       slot_of(&ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled), 24},
      {"Settings4::put_IsPasswordAutosaveEnabled",
       slot_of(&ICoreWebView2Settings4::put_IsPasswordAutosaveEnabled), 26},
      {"Settings4::put_IsGeneralAutofillEnabled",
       slot_of(&ICoreWebView2Settings4::put_IsGeneralAutofillEnabled), 28},
      {"Settings5::put_IsPinchZoomEnabled", slot_of(&ICoreWebView2Settings5::put_IsPinchZoomEnabled), 30},
      {"Settings6::put_IsSwipeNavigationEnabled",
       slot_of(&ICoreWebView2Settings6::put_IsSwipeNavigationEnabled), 32},
      {"WebMessageReceivedEventArgs::TryGetWebMessageAsString",
       slot_of(&ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString), 5},
      {"NavigationStartingEventArgs::get_Uri", slot_of(&ICoreWebView2NavigationStartingEventArgs::get_Uri),
       3},
      {"NavigationStartingEventArgs::put_Cancel",
       slot_of(&ICoreWebView2NavigationStartingEventArgs::put_Cancel), 8},
      {"NewWindowRequestedEventArgs::get_Uri", slot_of(&ICoreWebView2NewWindowRequestedEventArgs::get_Uri),
       3},
      {"NewWindowRequestedEventArgs::put_Handled",
       slot_of(&ICoreWebView2NewWindowRequestedEventArgs::put_Handled), 6},
      {"EnvironmentCompletedHandler::Invoke",
       slot_of(&ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke), 3},
      {"ControllerCompletedHandler::Invoke",
       slot_of(&ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke), 3},
      {"WebMessageReceivedEventHandler::Invoke",
       slot_of(&ICoreWebView2WebMessageReceivedEventHandler::Invoke), 3},
      {"NavigationStartingEventHandler::Invoke",
       slot_of(&ICoreWebView2NavigationStartingEventHandler::Invoke), 3},
      {"NewWindowRequestedEventHandler::Invoke",
       slot_of(&ICoreWebView2NewWindowRequestedEventHandler::Invoke), 3},
  };
  // EXPECT rather than ASSERT reports every misplaced method in one run, each labelled with its
  // name.
  for (const auto &s : slots) EXPECT_EQ(s.slot, s.published) << s.method;
}

// The task allocator made to fail, for as long as the object lives.
struct failing_task_memory {
  // The default initializer saves the current allocator before the constructor body replaces it.
  // The destructor puts that saved allocator back, so later tests get the working one again.
  void *(*saved)(SIZE_T) = wv2_task_alloc;
  failing_task_memory() {
    // A lambda with no captures converts to the plain function pointer the variable holds.
    wv2_task_alloc = [](SIZE_T) -> void * { return nullptr; };
  }
  ~failing_task_memory() { wv2_task_alloc = saved; }
};

// Copies the returned text and then frees it with the task allocator. A null result becomes
// "(null)", so a missing string fails the comparison readably instead of building a wstring from a
// null pointer.
std::wstring take(LPWSTR text) {
  std::wstring out = text ? text : L"(null)";
  CoTaskMemFree(text);
  return out;
}

// Only the target version starts with a value. The browser arguments and language start null, not
// empty, and single sign-on starts FALSE.
TEST(wv2_environment_options, holds_the_initial_values_and_their_copies) {
  WV2EnvironmentOptions *options = WV2EnvironmentOptions::create();
  ASSERT_NE(options, nullptr);
  LPWSTR text = nullptr;
  EXPECT_EQ(options->get_TargetCompatibleBrowserVersion(&text), S_OK);
  // Each getter hands out a fresh task-memory copy, which the caller owns and `take` frees.
  EXPECT_EQ(take(text), L"131.0.2903.40");
  EXPECT_EQ(options->get_AdditionalBrowserArguments(&text), S_OK);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(options->get_Language(&text), S_OK);
  EXPECT_EQ(text, nullptr);
  BOOL allow = TRUE;
  EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&allow), S_OK);
  EXPECT_FALSE(allow);

  EXPECT_EQ(options->put_AdditionalBrowserArguments(L"--allow-file-access-from-files"), S_OK);
  EXPECT_EQ(options->get_AdditionalBrowserArguments(&text), S_OK);
  EXPECT_EQ(take(text), L"--allow-file-access-from-files");
  EXPECT_EQ(options->put_Language(L"de"), S_OK);
  // Putting null clears the earlier "de", so the getter reports null again.
  EXPECT_EQ(options->put_Language(nullptr), S_OK);
  EXPECT_EQ(options->get_Language(&text), S_OK);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(options->put_AllowSingleSignOnUsingOSPrimaryAccount(TRUE), S_OK);
  EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&allow), S_OK);
  EXPECT_TRUE(allow);

  // Every getter refuses a null out-pointer with E_POINTER.
  EXPECT_EQ(options->get_AdditionalBrowserArguments(nullptr), E_POINTER);
  EXPECT_EQ(options->get_Language(nullptr), E_POINTER);
  EXPECT_EQ(options->get_TargetCompatibleBrowserVersion(nullptr), E_POINTER);
  EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(nullptr), E_POINTER);
  // A result of 0 shows that `create` handed out exactly one reference.
  EXPECT_EQ(options->Release(), 0u);
}

TEST(wv2_environment_options, reports_a_shortage_of_task_memory) {
  WV2EnvironmentOptions *options = WV2EnvironmentOptions::create();
  ASSERT_NE(options, nullptr);
  {
    failing_task_memory failing;
    // The out-pointer starts non-null, so the test proves the getter writes null when the copy
    // fails.
    LPWSTR text = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(options->get_TargetCompatibleBrowserVersion(&text), E_OUTOFMEMORY);
    EXPECT_EQ(text, nullptr);
    // A failed copy on put reports E_OUTOFMEMORY and stores nothing, which the read-back below
    // shows as a language that is still null.
    EXPECT_EQ(options->put_Language(L"de"), E_OUTOFMEMORY);
  }
  LPWSTR text = reinterpret_cast<LPWSTR>(1);
  EXPECT_EQ(options->get_Language(&text), S_OK);
  EXPECT_EQ(text, nullptr);
  options->Release();

  // Without a copy of the target version the object still comes to be.
  failing_task_memory failing;
  options = WV2EnvironmentOptions::create();
  ASSERT_NE(options, nullptr);
  text = reinterpret_cast<LPWSTR>(1);
  // With no stored copy, the getter needs no allocation and returns S_OK with null even while the
  // allocator fails.
  EXPECT_EQ(options->get_TargetCompatibleBrowserVersion(&text), S_OK);
  EXPECT_EQ(text, nullptr);
  options->Release();
}

// Reference counts start at 1 from `create`. The two successful queries raise it to 3, and AddRef
// then returns 4. The failed query and the E_POINTER query add nothing, so four Releases bring it
// to 0.
TEST(wv2_environment_options, counts_references_and_answers_its_interfaces) {
  WV2EnvironmentOptions *options = WV2EnvironmentOptions::create();
  ASSERT_NE(options, nullptr);
  void *out = nullptr;
  EXPECT_EQ(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions, &out), S_OK);
  EXPECT_EQ(out, static_cast<ICoreWebView2EnvironmentOptions *>(options));
  EXPECT_EQ(options->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(options->QueryInterface(IID_ICoreWebView2Controller, &out), E_NOINTERFACE);
  // A failed query also writes null to its out-pointer.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(options->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(options->AddRef(), 4u);
  EXPECT_EQ(options->Release(), 3u);
  EXPECT_EQ(options->Release(), 2u);
  EXPECT_EQ(options->Release(), 1u);
  EXPECT_EQ(options->Release(), 0u);
}

TEST(wv2_handler, one_count_for_all_its_interfaces) {
  // One object implements the completion handlers and the event handlers together.
  WV2Handler *handler = WV2Handler::create(nullptr, L"C:\\page\\index.html");
  ASSERT_NE(handler, nullptr);
  const GUID *ids[] = {&IID_IUnknown,
                       &IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                       &IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                       &IID_ICoreWebView2WebMessageReceivedEventHandler,
                       &IID_ICoreWebView2NavigationStartingEventHandler,
                       &IID_ICoreWebView2NewWindowRequestedEventHandler};
  // `expected` is the count before each query. The query adds one, the AddRef/Release pair moves
  // it to expected+2 and back to expected+1, and the second query and its Release cancel out. Each
  // face therefore keeps one reference, so the count grows from 1 to 7 over the six interfaces.
  ULONG expected = 1;
  for (const GUID *id : ids) {
    IUnknown *face = nullptr;
    ASSERT_EQ(handler->QueryInterface(*id, reinterpret_cast<void **>(&face)), S_OK);
    ASSERT_NE(face, nullptr);
    // Each face answers through the same object and count.
    EXPECT_EQ(face->AddRef(), expected + 2);
    EXPECT_EQ(face->Release(), expected + 1);
    IUnknown *again = nullptr;
    // Asking any face for another interface must succeed, which shows each face reaches the same
    // QueryInterface.
    EXPECT_EQ(face->QueryInterface(IID_ICoreWebView2NavigationStartingEventHandler,
                                   reinterpret_cast<void **>(&again)),
              S_OK);
    again->Release();
    ++expected;
  }
  void *out = reinterpret_cast<void *>(1);
  EXPECT_EQ(handler->QueryInterface(IID_ICoreWebView2EnvironmentOptions, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(handler->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // Releasing through the object drops the references held by every face, because they share one
  // count. With expected at 7, the returns go 6, 5 and so on down to 0.
  for (ULONG left = expected; left > 0; --left) EXPECT_EQ(handler->Release(), left - 1);
}

}  // namespace
