// The CLAP module's editor on Windows: the module copied into a folder of
// the test's own with the page and the stand-in browser runtime beside it,
// loaded and entered as a host does. The editor embeds in the host's window,
// shows the values, a page gesture reaches the host as gesture and value
// events from flush, host values reach the page, and destroy leaves nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi_gui.h"
#include "clap_test_host.h"
#include "editor_fixture.h"

namespace {

struct clap_win32_gui : testing::Test {
  editor_fixture f;
  std::string dir = f.folder + "\\quenvar-skarrow-clap";
  std::unique_ptr<clap_module> module;
  clap_test_host host;

  // with_loader: WebView2Loader.dll beside the module file.
  void load(bool with_loader) {
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    ASSERT_TRUE(
        CopyFileA(native_path(SKARROW_CLAP_MODULE).c_str(), (dir + "\\quenvar-skarrow.clap").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((f.folder + "\\index.html").c_str(), (dir + "\\index.html").c_str(), FALSE));
    if (with_loader) {
      ASSERT_TRUE(CopyFileA((f.folder + "\\WebView2Loader.dll").c_str(),
                            (dir + "\\WebView2Loader.dll").c_str(), FALSE));
    }
    f.use_loader("");  // only the folder's own copy may be found
    module = std::make_unique<clap_module>(dir + "\\quenvar-skarrow.clap");
    ASSERT_TRUE(module->factory) << module->file.error;
  }
  static HWND editor_window(HWND parent) { return GetWindow(parent, GW_CHILD); }
};

TEST_F(clap_win32_gui, the_page_in_the_hosts_window_both_ways) {
  load(true);
  test_plugin plugin(module->factory, host, 0);
  const auto *gui = plugin.extension<clap_plugin_gui>(clap_ext_gui);
  ASSERT_NE(gui, nullptr);
  EXPECT_TRUE(gui->is_api_supported(plugin.plugin, "win32", false));
  EXPECT_FALSE(gui->is_api_supported(plugin.plugin, "win32", true));
  EXPECT_FALSE(gui->is_api_supported(plugin.plugin, "x11", false));
  EXPECT_EQ(plugin.plugin->get_extension(plugin.plugin, "clap.posix-fd-support"), nullptr);
  ASSERT_TRUE(gui->create(plugin.plugin, "win32", false));
  const clap_window window = {"win32", {.win32 = f.parent}};
  ASSERT_TRUE(gui->set_parent(plugin.plugin, &window));
  HWND editor = editor_window(f.parent);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(f.posts(editor),
            (std::vector<std::string>{"s 00000000 42480000", "s 00000001 42480000", "s 00000002 42480000",
                                      "s 00000003 42c80000", "s 00000004 42c80000", "s 00000005 00000000"}));

  // The page grabs Drive at 50: begin and value, from the flush the host is asked for.
  const wchar_t grab[] = L"b 0 42480000";
  ASSERT_TRUE(f.probe.inject_message(editor, grab, wcslen(grab), true));
  ASSERT_TRUE(editor_fixture::pump_until([&] { return host.flush_requests > 0; }));
  test_events none;
  test_output_events out;
  const auto *params = plugin.extension<clap_plugin_params>(clap_ext_params);
  params->flush(plugin.plugin, &none.face, &out.face);
  ASSERT_EQ(out.events.size(), 2u);
  EXPECT_EQ(out.type(0), clap_event_type_param_gesture_begin);
  EXPECT_EQ(out.type(1), clap_event_type_param_value);
  EXPECT_EQ(reinterpret_cast<const clap_event_param_value *>(out.header(1))->value, 50.0);

  // A host value reaches the page through the main-thread callback.
  f.clear_records();
  test_events to_25;
  to_25.value(0, test_param_ids[0], 25);
  params->flush(plugin.plugin, &to_25.face, &out.face);
  ASSERT_EQ(host.callback_requests, 1);
  host.step(plugin.plugin);
  EXPECT_EQ(f.posts(editor), std::vector<std::string>{"s 00000000 41c80000"});

  // Closed while the page holds Drive: the gesture ends, the editor goes.
  EXPECT_TRUE(gui->set_size(plugin.plugin, 1000, 500));
  gui->destroy(plugin.plugin);
  EXPECT_FALSE(IsWindow(editor));
  test_output_events after;
  params->flush(plugin.plugin, &none.face, &after.face);
  ASSERT_EQ(after.events.size(), 1u);
  EXPECT_EQ(after.type(0), clap_event_type_param_gesture_end);
  EXPECT_TRUE(host.thread_faults.empty());
}

TEST_F(clap_win32_gui, without_the_loader_the_editor_does_not_open) {
  load(false);
  test_plugin plugin(module->factory, host, 0);
  const auto *gui = plugin.extension<clap_plugin_gui>(clap_ext_gui);
  ASSERT_TRUE(gui->create(plugin.plugin, "win32", false));
  const size_t windows = editor_fixture::editor_windows();
  const clap_window window = {"win32", {.win32 = f.parent}};
  EXPECT_FALSE(gui->set_parent(plugin.plugin, &window));
  EXPECT_EQ(editor_fixture::editor_windows(), windows);
  EXPECT_EQ(f.temp_entries(), std::vector<std::string>{});
  gui->destroy(plugin.plugin);
}

}  // namespace
