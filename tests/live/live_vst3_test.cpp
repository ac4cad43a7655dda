// The VST 3 editor end to end: the built bundle's module and page, the page
// in a real browser, real mouse and keyboard input, the host's calls.
#include "live_fixture.h"
#include "live_vst3_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int drive = 0, tone = 1, heat = 2, volume = 4, bypass = 5;
const std::vector<float> defaults = {50, 50, 50, 100, 100, 0};

// What a host must be told for a gesture whose page showed these values at
// its steps (the first one when it began): begin, each value as it changed,
// the last again, end.
std::vector<handler_call> expected_calls(ParamID id, const std::vector<float> &shown, float max) {
  std::vector<handler_call> calls = {{"begin", id, 0}, {"perform", id, double(shown.front()) / max}};
  for (size_t i = 1; i < shown.size(); ++i)
    if (shown[i] != shown[i - 1]) calls.push_back({"perform", id, double(shown[i]) / max});
  calls.push_back({"perform", id, double(shown.back()) / max});
  calls.push_back({"end", id, 0});
  return calls;
}

struct live_vst3 : testing::Test {
  live_fixture live;
  live_vst3_host host{live.copy_vst3_bundle()};

  void SetUp() override {
    ASSERT_TRUE(live.connected());
    ASSERT_TRUE(host.loaded());
  }
  std::unique_ptr<live_vst3_editor> open(HWND parent = nullptr) {
    auto editor = host.open(parent);
    EXPECT_NE(editor->window, nullptr);
    if (editor->window) live.quiesce(editor->window);
    return editor;
  }
  void expect_clean(live_vst3_editor &editor) {
    EXPECT_EQ(live.problems(editor.window), std::vector<std::string>{});
  }
};

TEST_F(live_vst3, gestures_reach_the_host_with_the_values_the_page_showed) {
  auto editor = open(live.f.parent);
  ASSERT_NE(editor->window, nullptr);
  // The view pushed its values, the page asked for them once it was up, and
  // shows the controller's.
  size_t values = 0;
  for (const std::string &post : live.f.posts(editor->window)) values += post.rfind("s ", 0) == 0;
  EXPECT_EQ(values, 12u);
  EXPECT_EQ(live.shown(editor->window), defaults);
  EXPECT_EQ(live.readouts(editor->window),
            (std::vector<std::string>{"50.0 %", "50.0 %", "50.0 %", "100.0 %", "100.0 %"}));

  live.drain(editor->window);
  editor->handler.calls.clear();
  live_gesture drag = live.drag(editor->window, drive, 60, 6);
  ASSERT_EQ(drag.shown.size(), 7u);
  EXPECT_GT(drag.shown.back(), drag.shown.front());
  EXPECT_EQ(editor->handler.calls, expected_calls(editor->id(drive), drag.shown, 100));
  EXPECT_EQ(editor->edit_vtbl()->getParamNormalized(editor->edit, editor->id(drive)),
            double(drag.shown.back()) / 100);

  editor->handler.calls.clear();
  live_gesture key = live.key(editor->window, tone, "PageUp");
  EXPECT_EQ(key.shown, std::vector<float>{60});
  EXPECT_EQ(editor->handler.calls, expected_calls(editor->id(tone), {50, 60}, 100));
  EXPECT_EQ(editor->edit_vtbl()->getParamNormalized(editor->edit, editor->id(tone)), 0.6);

  editor->handler.calls.clear();
  live.click(editor->window, "#bypass");
  EXPECT_EQ(editor->handler.calls, expected_calls(editor->id(bypass), {0, 1}, 1));
  EXPECT_EQ(editor->edit_vtbl()->getParamNormalized(editor->edit, editor->id(bypass)), 1.0);

  editor->handler.calls.clear();
  live_gesture wheel = live.wheel(editor->window, heat, -100);
  EXPECT_EQ(wheel.shown, std::vector<float>{51});
  EXPECT_EQ(editor->handler.calls, expected_calls(editor->id(heat), {50, 51}, 100));

  // A double-click is two presses; the second puts the default back.
  editor->handler.calls.clear();
  const float dragged = drag.shown.back();
  live_gesture reset = live.double_click(editor->window, drive);
  EXPECT_EQ(reset.shown, std::vector<float>{50});
  std::vector<handler_call> expected = expected_calls(editor->id(drive), {dragged}, 100);
  for (const handler_call &call : expected_calls(editor->id(drive), {dragged, 50}, 100))
    expected.push_back(call);
  EXPECT_EQ(editor->handler.calls, expected);

  // What the host now holds is what the page shows, also after the page asks again.
  std::vector<float> now = live.shown(editor->window);
  ASSERT_EQ(now.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const double max = i == volume ? 200 : i == bypass ? 1 : 100;
    EXPECT_EQ(double(now[i]) / max, editor->edit_vtbl()->getParamNormalized(editor->edit, editor->id(i)))
        << i;
  }
  expect_clean(*editor);
}

TEST_F(live_vst3, automation_and_state_move_the_page) {
  auto editor = open(live.f.parent);
  ASSERT_NE(editor->window, nullptr);
  auto set = [&](int index, double normalized) {
    EXPECT_EQ(editor->edit_vtbl()->setParamNormalized(editor->edit, editor->id(index), normalized),
              kResultOk);
  };
  set(drive, 0.25);
  set(volume, 0.75);
  set(bypass, 1);
  live.settle(editor->window);
  EXPECT_EQ(live.shown(editor->window), (std::vector<float>{25, 50, 50, 100, 150, 1}));
  EXPECT_EQ(live.readouts(editor->window)[4], "150.0 %");

  const float state[6] = {12.5f, 87.5f, 33.3f, 40, 175, 0};
  std::vector<uint8_t> blob = live_vst3_host::state_blob(state);
  memory_stream stream(blob);
  EXPECT_EQ(editor->edit_vtbl()->setComponentState(editor->edit, stream.stream()), kResultOk);
  live.settle(editor->window);
  EXPECT_EQ(live.shown(editor->window), (std::vector<float>{12.5f, 87.5f, 33.3f, 40, 175, 0}));
  EXPECT_EQ(live.readouts(editor->window),
            (std::vector<std::string>{"12.5 %", "87.5 %", "33.3 %", "40.0 %", "175.0 %"}));
  // The host's values did not come back as gestures.
  live.drain(editor->window);
  for (const handler_call &call : editor->handler.calls) EXPECT_EQ(call.what, "restart");
  EXPECT_NE(live.screenshot(editor->window, "live-vst3-editor.png"), "");
  expect_clean(*editor);
}

TEST_F(live_vst3, automation_during_a_drag_is_where_the_drag_goes_on) {
  auto editor = open(live.f.parent);
  ASSERT_NE(editor->window, nullptr);
  live.drain(editor->window);
  editor->handler.calls.clear();
  live_gesture grab = live.drag(editor->window, drive, 20, 2, false);
  ASSERT_EQ(grab.shown, (std::vector<float>{50, 55, 60}));

  // The host moves the knob under the user's hand; the page shows it and
  // the drag goes on from there.
  editor->edit_vtbl()->setParamNormalized(editor->edit, editor->id(drive), 0.2);
  live.settle(editor->window);
  EXPECT_EQ(live.shown(editor->window)[drive], 20);
  live_gesture rest = live.move(editor->window, 20, 2);
  EXPECT_EQ(rest.shown, (std::vector<float>{25, 30}));

  // The host's own value is no gesture of the page's.
  std::vector<handler_call> expected = {{"begin", editor->id(drive), 0}};
  for (double v : {50, 55, 60, 25, 30, 30}) expected.push_back({"perform", editor->id(drive), v / 100});
  expected.push_back({"end", editor->id(drive), 0});
  EXPECT_EQ(editor->handler.calls, expected);
  EXPECT_EQ(editor->edit_vtbl()->getParamNormalized(editor->edit, editor->id(drive)), 0.3);
  expect_clean(*editor);
}

TEST_F(live_vst3, a_preset_chosen_in_the_page_reaches_the_host_as_gestures) {
  auto editor = open(live.f.parent);
  ASSERT_NE(editor->window, nullptr);
  const std::string box = "document.getElementById('preset-box').textContent";
  const std::string first =
      live.eval(editor->window, "document.querySelector('#preset-list [role=option]').textContent");
  const std::string last = live.eval(
      editor->window, "document.querySelector('#preset-list [role=option]:last-child').textContent");
  EXPECT_EQ(live.eval(editor->window, box), first);
  live.drain(editor->window);
  editor->handler.calls.clear();

  const std::vector<float> before = live.shown(editor->window);
  live.click(editor->window, "#preset-box");
  live.click(editor->window, "#preset-list [role=option]:last-child");
  const std::vector<float> after = live.shown(editor->window);
  ASSERT_EQ(after.size(), 6u);
  EXPECT_NE(after, before);
  EXPECT_EQ(live.eval(editor->window, box), last);
  // One whole gesture per value the preset changes, in parameter order.
  std::vector<handler_call> expected;
  for (int i = 0; i < 6; ++i) {
    if (after[i] == before[i]) continue;
    const float max = i == volume ? 200 : i == bypass ? 1 : 100;
    for (const handler_call &call : expected_calls(editor->id(i), {before[i], after[i]}, max))
      expected.push_back(call);
  }
  EXPECT_EQ(editor->handler.calls, expected);

  // A state with the first preset's values shows that preset; a value off
  // every preset shows the last one chosen, marked as changed.
  std::vector<uint8_t> blob = live_vst3_host::state_blob(defaults.data());
  memory_stream stream(blob);
  EXPECT_EQ(editor->edit_vtbl()->setComponentState(editor->edit, stream.stream()), kResultOk);
  live.settle(editor->window);
  EXPECT_EQ(live.eval(editor->window, box), first);
  editor->edit_vtbl()->setParamNormalized(editor->edit, editor->id(drive), 0.51);
  live.settle(editor->window);
  EXPECT_EQ(live.eval(editor->window, box), first + " *");
  expect_clean(*editor);
}

TEST_F(live_vst3, the_resized_view_scales_the_page_and_its_gestures) {
  auto editor = open(live.f.parent);
  ASSERT_NE(editor->window, nullptr);
  ViewRect size = {0, 0, 1000, 500};
  EXPECT_EQ(editor->view->vtbl->onSize(editor->view, &size), kResultOk);
  // A value posted after the resize: once the page has it, it has its new size too.
  editor->edit_vtbl()->setParamNormalized(editor->edit, editor->id(tone), 0.2);
  live.settle(editor->window);
  EXPECT_EQ(live.eval(editor->window, "innerWidth + 'x' + innerHeight"), "1000x500");
  live.drain(editor->window);
  editor->handler.calls.clear();
  // 1.25 times the size: 50 pixels are 40 of the page's own, 20 %.
  live_gesture drag = live.drag(editor->window, drive, 50, 5);
  ASSERT_EQ(drag.shown.size(), 6u);
  EXPECT_EQ(drag.shown.back(), 70);
  EXPECT_EQ(editor->handler.calls, expected_calls(editor->id(drive), drag.shown, 100));
  expect_clean(*editor);
}

TEST_F(live_vst3, two_views_of_two_controllers_stay_apart) {
  auto first = open(live.f.parent);
  auto second = open();
  ASSERT_NE(first->window, nullptr);
  ASSERT_NE(second->window, nullptr);

  live_gesture drag = live.drag(first->window, drive, -40, 4);
  EXPECT_EQ(first->handler.calls, expected_calls(first->id(drive), drag.shown, 100));
  EXPECT_EQ(second->handler.calls, std::vector<handler_call>{});
  EXPECT_EQ(second->edit_vtbl()->getParamNormalized(second->edit, second->id(drive)), 0.5);

  second->edit_vtbl()->setParamNormalized(second->edit, second->id(tone), 0.9);
  live.settle(second->window);
  live.settle(first->window);
  EXPECT_EQ(live.shown(second->window), (std::vector<float>{50, 90, 50, 100, 100, 0}));
  EXPECT_EQ(live.shown(first->window), (std::vector<float>{drag.shown.back(), 50, 50, 100, 100, 0}));

  // The page that stays keeps working after the other view closed.
  HWND closed = first->window;
  EXPECT_EQ(first->close(), 0u);
  live.expect_page_closed(closed);
  second->handler.calls.clear();
  live_gesture key = live.key(second->window, volume, "End");
  EXPECT_EQ(key.shown, std::vector<float>{200});
  EXPECT_EQ(second->handler.calls, expected_calls(second->id(volume), {100, 200}, 200));
  expect_clean(*second);
}

}  // namespace
