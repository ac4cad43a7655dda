// The LV2 editor UI end to end: the built bundle's module and page, the page
// in a real browser, real mouse and keyboard input, the host's port writes
// and touch notifications.
#include "live_fixture.h"

#include <gtest/gtest.h>

#include <lv2/ui/ui.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int drive = 0, tone = 1, bypass = 5;

// The host: port writes and touches as text, in order.
struct lv2_host {
  std::vector<std::string> calls;
  LV2UI_Touch touch = {this, touched};

  static void written(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
    float value;
    std::memcpy(&value, buffer, sizeof value);
    char text[64];
    std::snprintf(text, sizeof text, "write %u %g %u %u", port, value, size, protocol);
    static_cast<lv2_host*>(controller)->calls.push_back(text);
  }
  static void touched(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
    static_cast<lv2_host*>(handle)->calls.push_back("touch " + std::to_string(port) + (grabbed ? " 1" : " 0"));
  }
};

std::string write(uint32_t port, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "write %u %g 4 0", port, value);
  return text;
}

// A whole gesture on a port: grab, each value as the page showed it change,
// the last again, release.
std::vector<std::string> expected_calls(uint32_t port, const std::vector<float>& shown) {
  std::vector<std::string> calls = {"touch " + std::to_string(port) + " 1", write(port, shown.front())};
  for (size_t i = 1; i < shown.size(); ++i)
    if (shown[i] != shown[i - 1]) calls.push_back(write(port, shown[i]));
  calls.push_back(write(port, shown.back()));
  calls.push_back("touch " + std::to_string(port) + " 0");
  return calls;
}

struct LiveLv2 : testing::Test {
  live_fixture live;
  std::string module_path = live.copy_lv2_bundle();
  HMODULE module = LoadLibraryA(module_path.c_str());
  const LV2UI_Descriptor* descriptor = nullptr;
  lv2_host host;
  LV2UI_Handle ui = nullptr;
  HWND window = nullptr;

  void SetUp() override {
    ASSERT_TRUE(live.connected());
    ASSERT_NE(module, nullptr);
    auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(
        reinterpret_cast<void*>(GetProcAddress(module, "lv2ui_descriptor")));
    ASSERT_NE(entry, nullptr);
    descriptor = entry(0);
    ASSERT_NE(descriptor, nullptr);
    // As hosts name it: the bundle folder with its separator.
    std::string bundle = module_path.substr(0, module_path.rfind('\\') + 1);
    LV2_Feature parent = {LV2_UI__parent, live.f.parent}, touch = {LV2_UI__touch, &host.touch};
    const LV2_Feature* features[] = {&parent, &touch, nullptr};
    LV2UI_Widget widget = nullptr;
    ui = descriptor->instantiate(descriptor, "https://quenvar.com/plugins/skarrow", bundle.c_str(), lv2_host::written,
                                 &host, &widget, features);
    ASSERT_NE(ui, nullptr);
    window = static_cast<HWND>(widget);
    EXPECT_EQ(GetAncestor(window, GA_PARENT), live.f.parent);
    // A host tells a new UI every control port's value; port 7 is "enabled".
    const float ports[] = {50, 50, 50, 100, 100, 1};
    for (uint32_t i = 0; i < 6; ++i) port(i + 2, ports[i]);
    live.quiesce(window);
  }
  void TearDown() override {
    if (ui) {
      EXPECT_EQ(live.problems(window), std::vector<std::string>{});
      descriptor->cleanup(ui);
      live.expect_page_closed(window);
    }
    if (module) FreeLibrary(module);
  }
  void port(uint32_t index, float value) { descriptor->port_event(ui, index, sizeof value, 0, &value); }
};

TEST_F(LiveLv2, GesturesWriteTheirPortsBetweenGrabAndRelease) {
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

TEST_F(LiveLv2, PortEventsMoveThePage) {
  host.calls.clear();
  port(2, 75);
  port(6, 250);  // beyond volume's range: shown at its maximum
  port(7, 0);    // disabled: bypassed
  port(0, 12);   // audio ports are not parameters
  port(3, -5);
  live.settle(window);
  EXPECT_EQ(live.shown(window), (std::vector<float>{75, 0, 50, 100, 200, 1}));
  EXPECT_EQ(live.readouts(window), (std::vector<std::string>{"75.0 %", "0.0 %", "50.0 %", "100.0 %", "200.0 %"}));
  // The page goes on from the host's values.
  live.drain(window);
  EXPECT_EQ(host.calls, std::vector<std::string>{});
  live_gesture key = live.key(window, drive, "ArrowUp");
  EXPECT_EQ(key.shown, std::vector<float>{76});
  EXPECT_EQ(host.calls, expected_calls(2, {75, 76}));
}

}  // namespace
