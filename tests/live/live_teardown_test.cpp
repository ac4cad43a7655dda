// Closing a live editor at any moment of its life, against the page in a
// real browser: nothing of it may stay behind, here or in the bridge.
#include "live_fixture.h"
#include "live_vst3_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool any_starts_with(const std::vector<std::string> &lines, const std::string &prefix) {
  for (const std::string &line : lines)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST(live_teardown, closing_at_any_moment_leaves_nothing_behind) {
  live_fixture live;
  ASSERT_TRUE(live.connected());
  live_vst3_host host{live.copy_vst3_bundle()};
  ASSERT_TRUE(host.loaded());
  // The first editor loads what stays loaded with the process (the stand-in
  // runtime goes again with its editor); count from after it.
  {
    auto editor = host.open();
    ASSERT_NE(editor->window, nullptr);
    live.settle(editor->window);
  }
  const size_t windows = editor_fixture::editor_windows();
  enum moment { at_once, page_loading, page_ready, mid_drag, news_in_flight, parent_gone };
  const char *names[] = {"at once",       "while the page loads",   "page ready",
                         "during a drag", "news replies in flight", "after the host destroyed the parent"};
  for (moment m : {at_once, page_loading, page_ready, mid_drag, news_in_flight, parent_gone}) {
    SCOPED_TRACE(names[m]);
    // An empty store each time, so the page has news to write.
    std::string appdata = live.appdata + "\\" + std::to_string(m);
    CreateDirectoryA(appdata.c_str(), nullptr);
    SetEnvironmentVariableA("APPDATA", appdata.c_str());
    const size_t threads = editor_fixture::thread_count();

    auto editor = host.open();
    HWND window = editor->window;
    ASSERT_NE(window, nullptr);
    switch (m) {
      case at_once: break;
      case page_loading: live.call({"settle", live_fixture::id(window), "0"}); break;
      case page_ready: live.settle(window); break;
      case mid_drag: {
        live.settle(window);
        live.drain(window);
        editor->handler.calls.clear();
        live.drag(window, 0, 30, 3, false);
        ASSERT_GE(editor->handler.calls.size(), 2u);
        EXPECT_EQ(editor->handler.calls[0].what, "begin");
        break;
      }
      case news_in_flight:
        ASSERT_TRUE(
            editor_fixture::pump_until([&] { return any_starts_with(live.f.posts(window), "m nuvixV1 "); }));
        break;
      case parent_gone:
        // The editor ends on its own; the view's close comes later.
        live.settle(window);
        DestroyWindow(editor->parent);
        editor->parent = nullptr;
        live.expect_page_closed(window);
        break;
    }
    EXPECT_EQ(editor->close(), 0u);
    EXPECT_FALSE(IsWindow(window));
    editor.reset();
    live.expect_page_closed(window);
    live.call({"no_renderers"});

    EXPECT_TRUE(any_starts_with(live.f.records(window), "live closed"));
    EXPECT_TRUE(editor_fixture::pump_until([&] { return editor_fixture::thread_count() <= threads; }))
        << editor_fixture::thread_count() << " threads, " << threads << " before";
    EXPECT_EQ(editor_fixture::editor_windows(), windows);
    EXPECT_EQ(live.f.temp_entries(), std::vector<std::string>{});
    EXPECT_EQ(live.f.probe.live_objects, 0);
    EXPECT_EQ(live.f.probe.loaded, 0);
  }
  EXPECT_EQ(live.open_pages(), 0u);
}

}  // namespace
