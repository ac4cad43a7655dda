// The LV2 editor UI end to end: the built bundle's module and page, the page
// in a real browser, real mouse and keyboard input, the host's port writes
// and touch notifications.
#include "live_fixture.h"
#include "live_lv2_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int drive = 0, tone = 1, bypass = 5;

std::string write(uint32_t port, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "write %u %g 4 0", port, value);
  return text;
}

// A whole gesture on a port: grab, each value as the page showed it change,
// the last again, release.
std::vector<std::string> expected_calls(uint32_t port, const std::vector<float> &shown) {
  std::vector<std::string> calls = {"touch " + std::to_string(port) + " 1", write(port, shown.front())};
  for (size_t i = 1; i < shown.size(); ++i)
    if (shown[i] != shown[i - 1]) calls.push_back(write(port, shown[i]));
  calls.push_back(write(port, shown.back()));
  calls.push_back("touch " + std::to_string(port) + " 0");
  return calls;
}

struct live_lv2 : testing::Test {
  live_fixture live;
  live_lv2_host host{live.copy_lv2_bundle()};
  HWND window = nullptr;

  void SetUp() override {
    ASSERT_TRUE(live.connected());
    const float ports[] = {50, 50, 50, 100, 100, 1};
    ASSERT_TRUE(host.open(live.f.parent, ports));
    window = host.window;
    EXPECT_EQ(GetAncestor(window, GA_PARENT), live.f.parent);
    live.quiesce(window);
  }
  void TearDown() override {
    if (!window) return;
    EXPECT_EQ(live.problems(window), std::vector<std::string>{});
    host.close();
    live.expect_page_closed(window);
  }
  void port(uint32_t index, float value) { host.port(index, value); }
};

TEST_F(live_lv2, gestures_write_their_ports_between_grab_and_release) {
  EXPECT_EQ(live.shown(window), (std::vector<float>{50, 50, 50, 100, 100, 0}));

  host.calls.clear();
  live_gesture drag = live.drag(window, drive, 50, 5);
  ASSERT_EQ(drag.shown.size(), 6u);
  EXPECT_EQ(host.calls, expected_calls(2, drag.shown));

  host.calls.clear();
  live_gesture key = live.key(window, tone, "ArrowDown");
  EXPECT_EQ(key.shown, std::vector<float>{49});
  EXPECT_EQ(host.calls, expected_calls(3, {50, 49}));

  // Bypass on: port 7, "enabled", goes from 1 to 0.
  host.calls.clear();
  live.click(window, "#bypass");
  EXPECT_EQ(host.calls, expected_calls(7, {1, 0}));
  EXPECT_EQ(live.shown(window)[bypass], 1);
  host.calls.clear();
  live.click(window, "#bypass");
  EXPECT_EQ(host.calls, expected_calls(7, {0, 1}));
}

TEST_F(live_lv2, port_events_move_the_page) {
  host.calls.clear();
  port(2, 75);
  port(6, 250);  // beyond volume's range: shown at its maximum
  port(7, 0);    // disabled: bypassed
  port(0, 12);   // audio ports are not parameters
  port(3, -5);
  live.settle(window);
  EXPECT_EQ(live.shown(window), (std::vector<float>{75, 0, 50, 100, 200, 1}));
  EXPECT_EQ(live.readouts(window),
            (std::vector<std::string>{"75.0 %", "0.0 %", "50.0 %", "100.0 %", "200.0 %"}));
  // The page goes on from the host's values.
  live.drain(window);
  EXPECT_EQ(host.calls, std::vector<std::string>{});
  live_gesture key = live.key(window, drive, "ArrowUp");
  EXPECT_EQ(key.shown, std::vector<float>{76});
  EXPECT_EQ(host.calls, expected_calls(2, {75, 76}));
}

}  // namespace
