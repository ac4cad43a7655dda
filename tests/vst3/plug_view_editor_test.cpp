// The plug view with a real editor: real windows under Wine, the stand-in
// browser runtime as WebView2Loader.dll in the module's folder, the page's
// messages injected and what reached the page read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "abi_plug_view.h"
#include "controller.h"
#include "editor_fixture.h"
#include "module_dirs.h"
#include "processor.h"
#include "test_objects.h"
#include "engine/factory_presets.h"

namespace {

constexpr ParamID drive = 1955105482, volume = 115099194, bypass = 150732888;

std::string value_message(uint32_t index, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[32];
  std::snprintf(text, sizeof text, "s %08x %08x", index, bits);
  return text;
}

std::vector<std::string> value_messages(const std::vector<std::pair<uint32_t, float>> &values) {
  std::vector<std::string> out;
  for (const auto &[index, value] : values) out.push_back(value_message(index, value));
  return out;
}

// One controller with a recording handler and one view, its module folders
// naming the fixture's folder (index.html and the stand-in loader).
struct vst3_plug_view_editor : testing::Test {
  editor_fixture f;
  recording_handler handler;
  controller *c = make_controller();
  IPlugView *view = nullptr;
  const IPlugViewVtbl *v = nullptr;
  size_t windows = editor_fixture::editor_windows();  // before any editor opens
  std::vector<DWORD> editor_threads;                  // of every editor opened

  void SetUp() override {
    module_dir = strdup(f.folder.c_str());
    resources_dir = strdup(f.folder.c_str());
    c->edit_controller_face->setComponentHandler(c, handler.handler());
    view = reinterpret_cast<IPlugView *>(c->edit_controller_face->createView(c, "editor"));
    ASSERT_NE(view, nullptr);
    v = view->vtbl;
  }
  void TearDown() override {
    if (view) release(view);
    if (c) release(c);
    module_dirs_clear();
    expect_nothing_left();
  }
  plug_view *pv() const { return reinterpret_cast<plug_view *>(view); }
  editor_host *host() const { return pv()->editor_host; }
  tresult attach() {
    const tresult result = v->attached(view, f.parent, "HWND");
    if (host()) editor_threads.push_back(host()->editor_thread_id);
    return result;
  }
  std::vector<std::string> posts() const { return f.posts(host()->editor_window); }
  // Page messages arrive through the relay window, served by this thread's loop.
  bool handler_has(size_t calls) {
    return editor_fixture::pump_until([&] { return handler.calls.size() >= calls; });
  }
  void expect_nothing_left() { f.expect_nothing_left(editor_threads, windows); }
};

TEST_F(vst3_plug_view_editor, attached_embeds_the_editor_and_sends_the_values) {
  ASSERT_EQ(c->edit_controller_face->setParamNormalized(c, volume, 0.25), kResultOk);
  ASSERT_EQ(attach(), kResultOk);
  ASSERT_NE(host(), nullptr);
  HWND window = host()->editor_window;
  EXPECT_EQ(GetAncestor(window, GA_PARENT), f.parent);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_NE(pv()->timer_id, 0u);
  EXPECT_EQ(posts(), value_messages({{0, 50}, {1, 50}, {2, 50}, {3, 100}, {4, 50}, {5, 0}}));

  // A second attached leaves the first editor running.
  EXPECT_EQ(attach(), kInvalidArgument);
  EXPECT_EQ(host()->editor_window, window);
  EXPECT_TRUE(IsWindow(window));

  EXPECT_EQ(v->removed(view), kResultOk);
  EXPECT_EQ(host(), nullptr);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(v->removed(view), kResultOk);
  expect_nothing_left();

  // Attached again after removed: a new editor.
  ASSERT_EQ(attach(), kResultOk);
  EXPECT_EQ(posts().size(), 6u);
}

TEST_F(vst3_plug_view_editor, sizes_follow_the_editor_window) {
  ASSERT_EQ(attach(), kResultOk);
  ViewRect rect{};
  ASSERT_EQ(v->getSize(view, &rect), kResultOk);
  EXPECT_EQ((std::vector<int32_t>{rect.left, rect.top, rect.right, rect.bottom}),
            (std::vector<int32_t>{0, 0, 800, 400}));
  ViewRect big = {10, 20, 1010, 620};
  EXPECT_EQ(v->onSize(view, &big), kResultOk);
  ASSERT_EQ(v->getSize(view, &rect), kResultOk);
  EXPECT_EQ((std::vector<int32_t>{rect.left, rect.top, rect.right, rect.bottom}),
            (std::vector<int32_t>{0, 0, 1000, 600}));
  RECT r;
  ASSERT_TRUE(GetWindowRect(host()->editor_window, &r));
  POINT origin = {r.left, r.top};
  ScreenToClient(f.parent, &origin);
  EXPECT_EQ(origin.x, 0);  // the position is kept
  EXPECT_EQ(origin.y, 0);
  EXPECT_EQ(v->canResize(view), kResultOk);
  EXPECT_EQ(v->checkSizeConstraint(view, &big), kResultOk);
  EXPECT_EQ(v->onSize(view, nullptr), kInvalidArgument);
}

// The timer is the editor window's, with the view as its identifier: setting
// it again with the same identifier replaces it (a non-zero answer), and
// after removed the window and its timer are gone.
TEST_F(vst3_plug_view_editor, timer_lives_on_the_editor_window) {
  ASSERT_EQ(attach(), kResultOk);
  HWND window = host()->editor_window;
  EXPECT_TRUE(KillTimer(window, reinterpret_cast<UINT_PTR>(view)));
  EXPECT_FALSE(KillTimer(window, reinterpret_cast<UINT_PTR>(view)));  // there was exactly one
  ASSERT_EQ(v->removed(view), kResultOk);
  ASSERT_EQ(attach(), kResultOk);
  EXPECT_NE(pv()->timer_id, 0u);
}

TEST_F(vst3_plug_view_editor, page_gestures_reach_the_host) {
  ASSERT_EQ(attach(), kResultOk);
  HWND window = host()->editor_window;
  struct row {
    const wchar_t *page;
    std::vector<handler_call> calls;
    int index;
    double stored;
  } rows[] = {
      {L"b 0 42480000", {{"begin", drive, 0}, {"perform", drive, 0.5}}, 0, 50},  // 50
      {L"s 0 42c80000", {{"perform", drive, 1.0}}, 0, 100},                      // 100
      {L"e 0 42200000", {{"perform", drive, 0.4}, {"end", drive, 0}}, 0, 40},    // 40
      {L"s 4 43160000", {{"perform", volume, 0.75}}, 4, 150},                    // 150
      {L"s 4 437a0000", {{"perform", volume, 1.0}}, 4, 200},                     // 250
      {L"s 5 3e99999a", {{"perform", bypass, 0.0}}, 5, 0},                       // 0.3
      {L"e 5 3f000000", {{"perform", bypass, 1.0}, {"end", bypass, 0}}, 5, 1},   // 0.5
  };
  for (const row &r : rows) {
    SCOPED_TRACE(utf8_of(r.page));
    handler.calls.clear();
    ASSERT_TRUE(f.probe.inject_message(window, r.page, wcslen(r.page), true));
    ASSERT_TRUE(handler_has(r.calls.size()));
    EXPECT_EQ(handler.calls, r.calls);
    EXPECT_EQ(c->values[r.index], r.stored);
    EXPECT_EQ(c->edit_controller_face->getParamNormalized(c, r.calls[0].id),
              r.calls.back().what == "end" ? r.calls[0].value : r.calls.back().value);
  }
}

// Host automation and restored state reach every attached editor.
TEST_F(vst3_plug_view_editor, host_values_reach_the_page) {
  IPlugView *second = reinterpret_cast<IPlugView *>(c->edit_controller_face->createView(c, "editor"));
  IPlugView *detached = reinterpret_cast<IPlugView *>(c->edit_controller_face->createView(c, "editor"));
  ASSERT_EQ(attach(), kResultOk);
  ASSERT_EQ(second->vtbl->attached(second, f.parent, "HWND"), kResultOk);
  HWND windows[] = {host()->editor_window, reinterpret_cast<plug_view *>(second)->editor_host->editor_window};
  f.clear_records();

  ASSERT_EQ(c->edit_controller_face->setParamNormalized(c, volume, 0.75), kResultOk);
  ASSERT_EQ(c->edit_controller_face->setParamNormalized(c, bypass, 0.6), kResultOk);
  for (HWND w : windows) EXPECT_EQ(f.posts(w), value_messages({{4, 150}, {5, 1}}));

  // A state blob written by a processor with its own values.
  processor *p = make_processor();
  start_processing(p);
  memory_stream state;
  ASSERT_EQ(p->component_face->getState(&p->component_face, state.stream()), kResultOk);
  release(p);
  f.clear_records();
  memory_stream reading(state.bytes);
  ASSERT_EQ(c->edit_controller_face->setComponentState(c, reading.stream()), kResultOk);
  for (HWND w : windows)
    EXPECT_EQ(f.posts(w), value_messages({{0, 50}, {1, 50}, {2, 50}, {3, 100}, {4, 100}, {5, 0}}));

  release(second);
  release(detached);
}

// Two views of one controller: what the page of one sets reaches the other's
// page as a host value does (not its own, which shows it already), and a
// program loaded through the program parameter reaches both.
TEST_F(vst3_plug_view_editor, two_views_stay_in_step) {
  IPlugView *second = reinterpret_cast<IPlugView *>(c->edit_controller_face->createView(c, "editor"));
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(attach(), kResultOk);
  ASSERT_EQ(second->vtbl->attached(second, f.parent, "HWND"), kResultOk);
  editor_threads.push_back(reinterpret_cast<plug_view *>(second)->editor_host->editor_thread_id);
  HWND windows[] = {host()->editor_window, reinterpret_cast<plug_view *>(second)->editor_host->editor_window};
  struct row {
    int from;
    std::vector<const wchar_t *> page;
    size_t calls;
    std::vector<std::pair<uint32_t, float>> shown;  // on the other page
  } rows[] = {
      {0, {L"b 0 42480000", L"s 0 42c80000", L"e 0 42200000"}, 5, {{0, 50}, {0, 100}, {0, 40}}},
      {1, {L"s 4 43160000", L"s 5 3e99999a"}, 2, {{4, 150}, {5, 0}}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.from);
    f.clear_records();
    handler.calls.clear();
    for (const wchar_t *text : r.page)
      ASSERT_TRUE(f.probe.inject_message(windows[r.from], text, wcslen(text), true));
    ASSERT_TRUE(handler_has(r.calls));
    EXPECT_TRUE(
        editor_fixture::pump_until([&] { return f.posts(windows[1 - r.from]).size() >= r.shown.size(); }));
    EXPECT_EQ(f.posts(windows[1 - r.from]), value_messages(r.shown));
    EXPECT_TRUE(f.posts(windows[r.from]).empty());
  }
  f.clear_records();
  const factory_preset &loaded = factory_presets[2];
  ASSERT_EQ(c->edit_controller_face->setParamNormalized(c, 0x70726F67, 2.0 / (factory_preset_count - 1)),
            kResultOk);
  std::vector<std::pair<uint32_t, float>> preset;
  for (uint32_t i = 0; i < parameter_count; ++i) preset.push_back({i, loaded.values[i]});
  for (HWND w : windows) EXPECT_EQ(f.posts(w), value_messages(preset));
  release(second);
}

// A view closed while its page holds knobs: the host hears endEdit for each
// gesture still open (and not for one the page ended), whether the view is
// removed or released while attached.
TEST_F(vst3_plug_view_editor, closing_mid_gesture_ends_it_with_the_host) {
  constexpr ParamID tone = 1278044914;
  for (bool released : {false, true}) {
    SCOPED_TRACE(released ? "released" : "removed");
    handler.calls.clear();
    ASSERT_EQ(attach(), kResultOk);
    HWND window = host()->editor_window;
    for (const wchar_t *text : {L"b 0 42480000", L"b 4 43160000", L"b 1 42200000", L"e 1 42200000"})
      ASSERT_TRUE(f.probe.inject_message(window, text, wcslen(text), true));
    ASSERT_TRUE(handler_has(8));
    handler.calls.clear();
    if (released) {
      EXPECT_EQ(release(view), 0u);
      view = nullptr;
    } else {
      EXPECT_EQ(v->removed(view), kResultOk);
    }
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(handler.calls, (std::vector<handler_call>{{"end", drive, 0}, {"end", volume, 0}}));
    EXPECT_EQ(std::count(handler.calls.begin(), handler.calls.end(), handler_call{"end", tone, 0}), 0);
  }
}

TEST_F(vst3_plug_view_editor, news_store_answers_the_page) {
  std::string appdata = f.folder + "\\appdata";
  ASSERT_TRUE(CreateDirectoryA(appdata.c_str(), nullptr));
  SetEnvironmentVariableA("APPDATA", appdata.c_str());
  ASSERT_EQ(attach(), kResultOk);
  HWND window = host()->editor_window;
  f.clear_records();
  const wchar_t init[] = L"m nuvixV1 init u1";
  ASSERT_TRUE(f.probe.inject_message(window, init, wcslen(init), true));
  EXPECT_TRUE(editor_fixture::pump_until([&] {
    std::vector<std::string> p = f.posts(window);
    return !p.empty() && p.back() == "m nuvixV1 initDone ";
  }));
  EXPECT_EQ(f.posts(window).front().rfind("m nuvixV1 ", 0), 0u);
  SetEnvironmentVariableA("APPDATA", nullptr);
}

// The host lets go of an attached view: the editor closes and the slot frees.
TEST_F(vst3_plug_view_editor, released_while_attached) {
  ASSERT_EQ(attach(), kResultOk);
  HWND window = host()->editor_window;
  EXPECT_EQ(release(view), 0u);
  view = nullptr;
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(c->views[0], nullptr);
  expect_nothing_left();
}

// The controller goes while the host still holds an attached view: the
// editor keeps running without a controller behind it until the host
// removes and releases the view.
TEST_F(vst3_plug_view_editor, controller_released_first) {
  ASSERT_EQ(attach(), kResultOk);
  HWND window = host()->editor_window;
  release(c);
  c = nullptr;
  EXPECT_EQ(handler.refcount, 1);
  EXPECT_TRUE(IsWindow(window));
  f.clear_records();
  // The page's "g" is answered only after the gesture before it has been
  // relayed to this thread and handled.
  for (const wchar_t *page : {L"b 0 42200000", L"g"})
    ASSERT_TRUE(f.probe.inject_message(window, page, wcslen(page), true));
  ASSERT_TRUE(editor_fixture::pump_until([&] { return f.posts(window).size() >= 6; }));
  EXPECT_EQ(f.posts(window)[0], value_message(0, 40));
  EXPECT_TRUE(handler.calls.empty());
  EXPECT_EQ(v->removed(view), kResultOk);
  EXPECT_EQ(release(view), 0u);
  view = nullptr;
}

TEST_F(vst3_plug_view_editor, without_the_loader_nothing_opens) {
  for (const char *loader : {"", "no-entry"}) {
    SCOPED_TRACE(loader);
    f.use_loader(loader);
    EXPECT_EQ(attach(), kResultFalse);
    EXPECT_EQ(host(), nullptr);
    expect_nothing_left();
  }
  f.use_loader("full");
  EXPECT_EQ(attach(), kResultOk);
}

}  // namespace
