// The CLAP module's editor from its folder in a real X11 parent window under
// Xvfb, served through the host's posix-fd-support and timer-support: the
// page shows host values, a real pointer drag on Drive reaches the host as
// gesture-begin, value and gesture-end events from flush, and destroy
// leaves no process, descriptor or timer behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "abi_gui.h"
#include "clap_test_host.h"
#include "process_probe.h"
#include "x11_test_display.h"

namespace {

constexpr uint32_t accent = 0xff8b3d;  // the page's value arcs
constexpr int drive_x = 105, drive_y = 207;

struct clap_x11_gui : testing::Test {
  x11_test_display x;
  std::string config;
  clap_module module{SKARROW_CLAP_MODULE};
  clap_test_host host;
  std::unique_ptr<test_plugin> plugin;
  const clap_plugin_gui *gui = nullptr;
  test_output_events flushed;  // what flush handed the host
  int flushes_served = 0;

  void SetUp() override {
    char pattern[] = "/tmp/skarrow-config-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    config = pattern;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);  // never the user's own news files
    ASSERT_TRUE(x11_test_open(x));
    ASSERT_TRUE(module.factory) << module.file.error;
    plugin =
        std::make_unique<test_plugin>(module.factory, host, 0);  // not processing: flush carries the gestures
    gui = plugin->extension<clap_plugin_gui>(clap_ext_gui);
    ASSERT_NE(gui, nullptr);
  }
  void TearDown() override {
    plugin.reset();
    EXPECT_TRUE(probe_no_child_left());
    EXPECT_TRUE(host.fds.empty());
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(host.unknown_unregistrations, 0);
    EXPECT_TRUE(host.thread_faults.empty());
    x11_test_close(x);
    std::system(("rm -rf '" + config + "'").c_str());
  }
  const clap_plugin *p() const { return plugin->plugin; }
  // The host's main loop: its descriptors and timers, and a flush whenever
  // the plug-in asked for one.
  std::function<void()> step() {
    return [this] {
      host.step(p());
      if (host.flush_requests > flushes_served) {
        flushes_served = host.flush_requests;
        test_events none;
        plugin->extension<clap_plugin_params>(clap_ext_params)->flush(p(), &none.face, &flushed.face);
      }
    };
  }
  bool open() {
    if (!gui->create(p(), "x11", false)) return false;
    const clap_window window = {"x11", {.x11 = x.parent}};
    return gui->set_parent(p(), &window);
  }
  bool wait_for_page() {
    return x11_test_pump_until(x, step(), [&] { return x11_test_count_colour(x, x.parent, accent) > 200; });
  }
  int accent_in(int left) { return x11_test_count_colour(x, x.parent, accent, left, 140, 130, 130); }
};

TEST_F(clap_x11_gui, embedded_x11_only_with_the_page_aspect) {
  EXPECT_TRUE(gui->is_api_supported(p(), "x11", false));
  EXPECT_FALSE(gui->is_api_supported(p(), "x11", true));
  EXPECT_FALSE(gui->is_api_supported(p(), "win32", false));
  const char *api = nullptr;
  bool floating = true;
  ASSERT_TRUE(gui->get_preferred_api(p(), &api, &floating));
  EXPECT_STREQ(api, "x11");
  EXPECT_FALSE(floating);
  EXPECT_FALSE(gui->create(p(), "x11", true));
  ASSERT_TRUE(gui->create(p(), "x11", false));
  EXPECT_FALSE(gui->create(p(), "x11", false));  // one at a time
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(gui->get_size(p(), &w, &h));
  EXPECT_EQ(w, 800u);
  EXPECT_EQ(h, 400u);
  EXPECT_TRUE(gui->can_resize(p()));
  clap_gui_resize_hints hints;
  ASSERT_TRUE(gui->get_resize_hints(p(), &hints));
  EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
  EXPECT_EQ(hints.aspect_ratio_width, 2u);
  EXPECT_EQ(hints.aspect_ratio_height, 1u);
  struct adjust {
    uint32_t w, h, want_w, want_h;
  };
  for (const adjust &a :
       {adjust{1000, 1000, 1000, 500}, adjust{1000, 300, 600, 300}, adjust{100, 100, 400, 200}}) {
    uint32_t aw = a.w, ah = a.h;
    ASSERT_TRUE(gui->adjust_size(p(), &aw, &ah));
    EXPECT_EQ(aw, a.want_w);
    EXPECT_EQ(ah, a.want_h);
  }
  EXPECT_TRUE(gui->set_scale(p(), 2.0));
  const clap_window window = {"x11", {.x11 = x.parent}};
  EXPECT_FALSE(gui->set_transient(p(), &window));
  const clap_window wrong = {"win32", {.ptr = nullptr}};
  EXPECT_FALSE(gui->set_parent(p(), &wrong));
  gui->destroy(p());
  EXPECT_TRUE(host.fds.empty());
}

TEST_F(clap_x11_gui, page_gestures_reach_the_host_and_host_values_move_the_page) {
  ASSERT_TRUE(open());
  ASSERT_EQ(host.fds.size(), 1u);
  ASSERT_EQ(host.timers.size(), 1u);
  EXPECT_EQ(host.timers[0].second, 20u);
  ASSERT_EQ(x11_test_children(x, x.parent).size(), 1u);
  ASSERT_TRUE(wait_for_page());

  // A host value (flush with Drive at 25) moves the page: Drive's arc shorter than Tone's.
  test_events to_25;
  to_25.value(0, test_param_ids[0], 25);
  test_output_events ignored;
  plugin->extension<clap_plugin_params>(clap_ext_params)->flush(p(), &to_25.face, &ignored.face);
  ASSERT_TRUE(x11_test_pump_until(x, step(), [&] { return accent_in(40) * 4 < accent_in(187) * 3; }));

  // Drive from 25 up by 50 px: 50, as begin, rising values, end.
  x11_test_drag(x, x.parent, drive_x, drive_y, drive_x, drive_y - 50, step());
  ASSERT_TRUE(x11_test_pump_until(x, step(), [&] {
    return !flushed.events.empty() &&
           flushed.type(flushed.events.size() - 1) == clap_event_type_param_gesture_end;
  }));
  ASSERT_GE(flushed.events.size(), 4u);
  EXPECT_EQ(flushed.type(0), clap_event_type_param_gesture_begin);
  double last = 0;
  for (size_t i = 1; i + 1 < flushed.events.size(); ++i) {
    ASSERT_EQ(flushed.type(i), clap_event_type_param_value);
    const auto *e = reinterpret_cast<const clap_event_param_value *>(flushed.header(i));
    EXPECT_EQ(e->param_id, test_param_ids[0]);
    EXPECT_GE(e->value, last);
    last = e->value;
  }
  EXPECT_EQ(last, 50.0);
  EXPECT_EQ(plugin->value(test_param_ids[0]), 50.0);

  // A resize the host makes; then closed with nothing left.
  EXPECT_TRUE(gui->set_size(p(), 1000, 500));
  uint32_t w, h;
  ASSERT_TRUE(gui->get_size(p(), &w, &h));
  EXPECT_EQ(w, 1000u);
  gui->destroy(p());
  EXPECT_TRUE(probe_no_child_left());
  EXPECT_TRUE(host.fds.empty());
  EXPECT_TRUE(host.timers.empty());
  EXPECT_TRUE(x11_test_children(x, x.parent).empty());
}

TEST_F(clap_x11_gui, a_host_without_fd_or_timer_support_gets_no_editor) {
  for (int without = 0; without < 2; ++without) {
    clap_test_host lacking;
    (without == 0 ? lacking.offer_fd_support : lacking.offer_timer_support) = false;
    test_plugin q(module.factory, lacking, 0);
    const auto *g = q.extension<clap_plugin_gui>(clap_ext_gui);
    EXPECT_FALSE(g->is_api_supported(q.plugin, "x11", false));
    const char *api = nullptr;
    bool floating = false;
    EXPECT_FALSE(g->get_preferred_api(q.plugin, &api, &floating));
    EXPECT_FALSE(g->create(q.plugin, "x11", false));
    EXPECT_TRUE(lacking.fds.empty() && lacking.timers.empty());
  }
  // And an editor process that cannot start (no display) leaves nothing.
  ASSERT_TRUE(gui->create(p(), "x11", false));
  const std::string display = getenv("DISPLAY");
  setenv("DISPLAY", ":99999", 1);
  const clap_window window = {"x11", {.x11 = x.parent}};
  EXPECT_FALSE(gui->set_parent(p(), &window));
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_TRUE(probe_no_child_left());
  EXPECT_TRUE(host.fds.empty());
  ASSERT_TRUE(gui->set_parent(p(), &window));  // and it still opens afterwards
  ASSERT_TRUE(wait_for_page());
}

}  // namespace
