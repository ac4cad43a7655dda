// Both Windows modules as the build lays out their bundles, each with our
// WebView2Loader.dll beside it: the editor opens through it over a runtime
// installed for the test, and every runtime the loader refuses leaves the
// editor closed, with nothing called and nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <lv2/ui/ui.h>
#include <winternl.h>

#include "abi_edit_controller.h"
#include "abi_factory.h"
#include "abi_plug_view.h"
#include "class_ids.h"
#include "loader_fixture.h"
#include "module_loader.h"
#include "plug_view.h"
#include "test_host.h"

#ifndef SKARROW_VST3_MODULE
#error "SKARROW_VST3_MODULE names the module in the build tree's VST 3 bundle"
#endif
#ifndef SKARROW_VST3_BUNDLE
#error "SKARROW_VST3_BUNDLE names the build tree's VST 3 bundle"
#endif
#ifndef SKARROW_LV2_BUNDLE
#error "SKARROW_LV2_BUNDLE names the build tree's LV2 bundle"
#endif

namespace {

// The VST 3 editor of the bundle's module, in the fixture's parent window.
struct vst3_editor {
  HMODULE module = LoadLibraryA(native_path(SKARROW_VST3_MODULE).c_str());
  void *edit = nullptr;  // the controller's IEditController face
  IPlugView *view = nullptr;

  vst3_editor() {
    auto get_factory = module ? reinterpret_cast<IPluginFactory3 *(*)()>(
                                    reinterpret_cast<void *>(GetProcAddress(module, "GetPluginFactory")))
                              : nullptr;
    if (!get_factory) return;
    IPluginFactory3 *factory = get_factory();
    factory->vtbl->createInstance(factory, controller_cid.bytes, IEditController_iid.bytes, &edit);
    if (edit) view = reinterpret_cast<IPlugView *>(vtbl()->createView(edit, "editor"));
  }
  // The module stays loaded (see lv2_editor).
  ~vst3_editor() {
    if (view) release(view);
    if (edit) release(edit);
  }
  const IEditControllerVtbl *vtbl() const { return *static_cast<const IEditControllerVtbl *const *>(edit); }
  tresult attach(HWND parent) { return view->vtbl->attached(view, parent, "HWND"); }
  editor_host *editor() const { return reinterpret_cast<plug_view *>(view)->editor_host; }
  void close() {
    release(view);
    view = nullptr;
  }
};

// The LV2 UI of the bundle's module, instantiated with the bundle's path as
// a host gives it (separator included).
struct lv2_editor {
  HMODULE module = LoadLibraryA((native_path(SKARROW_LV2_BUNDLE) + "\\quenvar-skarrow.dll").c_str());
  const LV2UI_Descriptor *descriptor = nullptr;
  LV2UI_Handle handle = nullptr;
  LV2UI_Widget widget = reinterpret_cast<LV2UI_Widget>(1);

  lv2_editor() {
    using entry = const LV2UI_Descriptor *(*)(uint32_t);
    auto ui =
        module ? reinterpret_cast<entry>(reinterpret_cast<void *>(GetProcAddress(module, "lv2ui_descriptor")))
               : nullptr;
    if (ui) descriptor = ui(0);
  }
  // The module stays loaded, as hosts keep theirs: an editor thread ends on
  // its own after its last answer to the host, still inside the module's
  // code, so an unload right after closing an editor could pull that code
  // from under it.
  ~lv2_editor() { close(); }
  LV2UI_Handle open(HWND parent) {
    const std::string bundle = native_path(SKARROW_LV2_BUNDLE) + "\\";
    LV2_Feature parent_feature = {LV2_UI__parent, parent};
    const LV2_Feature *features[] = {&parent_feature, nullptr};
    handle = descriptor->instantiate(descriptor, "https://quenvar.com/plugins/skarrow", bundle.c_str(),
                                     written, nullptr, &widget, features);
    return handle;
  }
  void close() {
    if (handle) descriptor->cleanup(handle);
    handle = nullptr;
  }
  static void written(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void *) {}
};

struct loader_bundles : testing::Test, loader_fixture {
  // Before any editor opens.
  const size_t windows = editor_fixture::editor_windows();
  const size_t threads = editor_fixture::thread_count();

  // Nothing of an editor is left: its thread, windows and user-data folder,
  // the runtime's objects and their references on the editor's handler.
  void expect_nothing_left() {
    EXPECT_TRUE(editor_fixture::pump_until([&] {
      return editor_fixture::thread_count() <= threads && editor_fixture::editor_windows() == windows &&
             f.probe.live_objects == 0;
    })) << editor_fixture::thread_count()
        << " threads, " << f.probe.live_objects << " runtime objects";
    EXPECT_EQ(f.temp_entries(), std::vector<std::string>{});
    EXPECT_EQ(f.probe.handler_references, 0);
  }
  // The one call the client received came from the editor: the check flag,
  // the installed runtime, the editor's user-data folder (in this process's
  // temporary folder, and what the runtime was then given), the editor's
  // options object (the runtime read its values) and its handler (the
  // runtime's completions opened the editor).
  void expect_editor_call(const std::wstring &folder) {
    std::vector<std::string> calls = client_calls();
    ASSERT_EQ(calls.size(), 1u);
    const std::string start =
        "client " + utf8_of(folder) + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll 1 0 ";
    ASSERT_EQ(calls[0].rfind(start, 0), 0u) << calls[0];
    const std::string user_data =
        calls[0].substr(start.size(), calls[0].find(' ', start.size()) - start.size());
    EXPECT_EQ(user_data.rfind(f.folder + "\\tmp\\vin", 0), 0u) << user_data;
    const std::vector<std::string> records = f.records(nullptr);
    for (const std::string &expected :
         {"CreateCoreWebView2EnvironmentWithOptions (null) " + user_data,
          std::string("option TargetCompatibleBrowserVersion 131.0.2903.40 0x00000000")})
      EXPECT_NE(std::find(records.begin(), records.end(), expected), records.end()) << expected;
  }
  // The browser was sent to the bundle's page.
  void expect_navigated(HWND window, const std::string &page) {
    std::vector<std::string> records = f.records(window);
    EXPECT_NE(std::find(records.begin(), records.end(), "Navigate " + page), records.end())
        << testing::PrintToString(records);
  }
};

TEST_F(loader_bundles, the_vst3_editor_opens_through_our_loader) {
  const std::wstring folder = runtime.add_folder("131.0.2903.40");
  runtime.set_text(runtime_location::machine, folder);
  {
    vst3_editor vst3;
    ASSERT_NE(vst3.view, nullptr);
    ASSERT_EQ(vst3.attach(f.parent), kResultOk);
    HWND window = vst3.editor()->editor_window;
    EXPECT_EQ(GetAncestor(window, GA_PARENT), f.parent);
    expect_editor_call(folder);
    expect_navigated(window, native_path(SKARROW_VST3_BUNDLE) + "\\Contents\\Resources\\index.html");
    vst3.close();
    EXPECT_FALSE(IsWindow(window));
  }
  expect_nothing_left();
}

TEST_F(loader_bundles, the_lv2_editor_opens_through_our_loader) {
  const std::wstring folder = runtime.add_folder("131.0.2903.40");
  runtime.set_text(runtime_location::user, folder);
  {
    lv2_editor lv2;
    ASSERT_NE(lv2.descriptor, nullptr);
    ASSERT_NE(lv2.open(f.parent), nullptr);
    HWND window = static_cast<HWND>(lv2.widget);
    EXPECT_EQ(GetAncestor(window, GA_PARENT), f.parent);
    expect_editor_call(folder);
    expect_navigated(window, native_path(SKARROW_LV2_BUNDLE) + "\\\\index.html");
    lv2.close();
    EXPECT_FALSE(IsWindow(window));
  }
  expect_nothing_left();
}

// A runtime the loader refuses: what the registry holds, what the version
// folder holds, and what the loader answers.
enum value_kind { nothing, text, no_value, empty_text, no_data, number, binary };
struct refusal {
  const char *what;
  value_kind kind;
  std::string folder;  // the version folder's name under the runtimes folder
  const char *client;  // what the folder holds
  HRESULT answer;
};

std::ostream &operator<<(std::ostream &out, const refusal &r) { return out << r.what; }

struct loader_refusals : loader_bundles, testing::WithParamInterface<refusal> {
  void install(const refusal &r) {
    const std::wstring folder = runtime.add_folder(r.folder, r.client);
    const DWORD version = 131;
    switch (r.kind) {
      case nothing: break;
      case text: runtime.set_text(runtime_location::machine, folder); break;
      case no_value:
        runtime.add_key(runtime_location::machine);
        runtime.add_key(runtime_location::user);
        break;
      case empty_text: runtime.set_text(runtime_location::machine, L""); break;
      case no_data: runtime.set_value(runtime_location::machine, REG_SZ, nullptr, 0); break;
      case number: runtime.set_value(runtime_location::machine, REG_DWORD, &version, sizeof version); break;
      case binary:
        runtime.set_value(runtime_location::machine, REG_BINARY, folder.c_str(),
                          static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        break;
    }
  }
  // Handles this process holds, from the system's list of all handles (the
  // per-process count is not kept under Wine).
  static size_t handle_count() {
    struct entry {
      ULONG process;
      BYTE type, flags;
      USHORT value;
      void *object;
      ULONG access;
    };
    struct list {
      ULONG count;
      entry entries[1];
    };
    constexpr ULONG system_handle_information = 16;
    std::vector<BYTE> buffer(1 << 20);
    ULONG needed = 0;
    while (NtQuerySystemInformation(static_cast<SYSTEM_INFORMATION_CLASS>(system_handle_information),
                                    buffer.data(), static_cast<ULONG>(buffer.size()),
                                    &needed) == static_cast<NTSTATUS>(0xC0000004L))
      buffer.resize(buffer.size() * 2);
    const auto *handles = reinterpret_cast<const list *>(buffer.data());
    size_t count = 0;
    for (ULONG i = 0; i < handles->count; ++i)
      if (handles->entries[i].process == GetCurrentProcessId()) ++count;
    return count;
  }
};

TEST_P(loader_refusals, nothing_is_called_and_the_editor_stays_closed) {
  const refusal &r = GetParam();
  install(r);
  // The loader itself: an error, the client not called nor loaded, no
  // handle kept (the first call may open the system's own registry roots).
  HRESULT result = call();
  const size_t before = handle_count();
  ASSERT_GT(before, 0u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(call(), result);
  EXPECT_EQ(handle_count(), before);
  EXPECT_EQ(result, r.answer);
  EXPECT_EQ(client_calls(), std::vector<std::string>{});
  EXPECT_FALSE(client_loaded());

  // The modules' editors do not open.
  {
    vst3_editor vst3;
    ASSERT_NE(vst3.view, nullptr);
    EXPECT_EQ(vst3.attach(f.parent), kResultFalse);
    lv2_editor lv2;
    ASSERT_NE(lv2.descriptor, nullptr);
    EXPECT_EQ(lv2.open(f.parent), nullptr);
    EXPECT_EQ(lv2.widget, nullptr);
  }
  EXPECT_EQ(client_calls(), std::vector<std::string>{});
  EXPECT_FALSE(client_loaded());
  EXPECT_EQ(f.probe.loaded, 0);
  expect_nothing_left();
}

const HRESULT not_found = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const std::string long_folder = std::string(5000, 'a') + "\\131.0.2903.40";

INSTANTIATE_TEST_SUITE_P(
    registry, loader_refusals,
    testing::Values(
        refusal{"nothing installed", nothing, "131.0.2903.40", "client", not_found},
        refusal{"a key without the value", no_value, "131.0.2903.40", "client", not_found},
        refusal{"an empty text", empty_text, "131.0.2903.40", "client", not_found},
        refusal{"a text without data", no_data, "131.0.2903.40", "client", not_found},
        refusal{"a number", number, "131.0.2903.40", "client", not_found},
        refusal{"the folder as binary data", binary, "131.0.2903.40", "client", not_found},
        refusal{"one patch older", text, "131.0.2903.39", "client", not_found},
        refusal{"an older build with more digits' worth", text, "131.0.999.50", "client", not_found},
        refusal{"an older major version", text, "130.9999.9999.9999", "client", not_found},
        refusal{"not a version", text, "latest", "client", not_found},
        refusal{"three parts", text, "131.0.2903", "client", not_found},
        refusal{"five parts", text, "131.0.2903.40.1", "client", not_found},
        refusal{"an empty part", text, "131..2903.40", "client", not_found},
        refusal{"a letter after the version", text, "131.0.2903.40a", "client", not_found},
        refusal{"a sign", text, "+131.0.2903.40", "client", not_found},
        refusal{"a part beyond 32 bits", text, "4294967296.0.0.0", "client", not_found},
        refusal{"a path longer than any install", text, long_folder, "client", not_found},
        refusal{"no client library", text, "131.0.2903.40", "", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        refusal{"a client without the entry", text, "131.0.2903.40", "no-entry",
                HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)}),
    [](const testing::TestParamInfo<refusal> &info) {
      std::string name;
      for (const char *c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

}  // namespace
