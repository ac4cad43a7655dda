// The VST 3 plug view of the built Linux bundle in a real X11 parent window
// under Xvfb, served through a run loop as Linux hosts offer it: the page
// shows the controller's values, a real pointer drag on Drive becomes
// beginEdit, performEdit and endEdit, the editor follows onSize's parent, and
// the editor process's faults leave the host unharmed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "abi_edit_controller.h"
#include "abi_factory.h"
#include "abi_plug_view.h"
#include "abi_run_loop.h"
#include "module_loader.h"
#include "process_probe.h"
#include "test_host.h"
#include "x11_test_display.h"

namespace {

constexpr ParamID drive = 1955105482;
constexpr uint32_t accent = 0xff8b3d;  // the page's value arcs
constexpr int drive_x = 105, drive_y = 207;

// The host's run loop: one descriptor handler and one timer, served by step().
struct test_run_loop {
  IRunLoop face;
  IEventHandler *handler = nullptr;
  int fd = -1;
  ITimerHandler *timer = nullptr;
  uint64_t period = 0;

  void step() {
    if (handler) {
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) handler->vtbl->onFDIsSet(handler, fd);
    }
    if (timer) timer->vtbl->onTimer(timer);
  }
};

// The plug frame hands out the run loop.
struct test_frame {
  IPlugFrame face;
  test_run_loop loop;
  bool offer_run_loop = true;
};

test_frame *frame_of(void *self) { return reinterpret_cast<test_frame *>(self); }
test_run_loop *loop_of(void *self) { return reinterpret_cast<test_run_loop *>(self); }

tresult frame_query(void *self, const char *iid, void **obj) {
  test_frame *f = frame_of(self);
  if (vst3_uid_equal(iid, IRunLoop_iid) && f->offer_run_loop) {
    *obj = &f->loop.face;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}
uint32_t counted(void *) { return 1; }
tresult resize_view(void *, IPlugView *, ViewRect *) { return kResultOk; }
const IPlugFrameVtbl frame_vtbl = {{frame_query, counted, counted}, resize_view};

tresult loop_query(void *self, const char *, void **obj) {
  *obj = self;
  return kResultOk;
}
tresult register_handler(void *self, IEventHandler *handler, int fd) {
  loop_of(self)->handler = handler;
  loop_of(self)->fd = fd;
  handler->vtbl->unknown.addRef(handler);
  return kResultOk;
}
int unknown_unregistrations = 0;  // a handler the run loop no longer knows

tresult unregister_handler(void *self, IEventHandler *handler) {
  test_run_loop *l = loop_of(self);
  if (l->handler != handler) {
    ++unknown_unregistrations;
    return kInvalidArgument;
  }
  l->handler = nullptr;
  handler->vtbl->unknown.release(handler);
  return kResultOk;
}
tresult register_timer(void *self, ITimerHandler *timer, uint64_t period) {
  loop_of(self)->timer = timer;
  loop_of(self)->period = period;
  timer->vtbl->unknown.addRef(timer);
  return kResultOk;
}
tresult unregister_timer(void *self, ITimerHandler *timer) {
  test_run_loop *l = loop_of(self);
  if (l->timer != timer) {
    ++unknown_unregistrations;
    return kInvalidArgument;
  }
  l->timer = nullptr;
  timer->vtbl->unknown.release(timer);
  return kResultOk;
}
const IRunLoopVtbl loop_vtbl = {
    {loop_query, counted, counted}, register_handler, unregister_handler, register_timer, unregister_timer};

struct vst3_x11_view : testing::Test {
  x11_test_display x;
  loaded_module module{SKARROW_VST3_BUNDLE_DIR "/Contents/x86_64-linux/quenvar-skarrow.so"};
  void *edit = nullptr;
  recording_handler handler;
  test_frame frame;
  IPlugView *view = nullptr;
  std::string config;

  void SetUp() override {
    char pattern[] = "/tmp/skarrow-config-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    config = pattern;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);  // never the user's own news files
    ASSERT_TRUE(x11_test_open(x));
    ASSERT_TRUE(module.handle) << module.error;
    auto entry = reinterpret_cast<bool (*)(void *)>(module.symbol("ModuleEntry"));
    ASSERT_TRUE(entry && entry(module.handle));
    auto get_factory = reinterpret_cast<IPluginFactory3 *(*)()>(module.symbol("GetPluginFactory"));
    IPluginFactory3 *factory = get_factory();
    PClassInfo info;
    ASSERT_EQ(factory->vtbl->getClassInfo(factory, 1, &info), kResultOk);
    ASSERT_EQ(factory->vtbl->createInstance(factory, info.cid, IEditController_iid.bytes, &edit), kResultOk);
    ASSERT_EQ(edit_vtbl()->setComponentHandler(edit, handler.handler()), kResultOk);
    frame.face.vtbl = &frame_vtbl;
    frame.loop.face.vtbl = &loop_vtbl;
    view = reinterpret_cast<IPlugView *>(edit_vtbl()->createView(edit, "editor"));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->vtbl->setFrame(view, &frame.face), kResultOk);
  }
  void TearDown() override {
    if (view) {
      EXPECT_EQ(view->vtbl->unknown.release(view), 0u);
    }
    if (edit) release(edit);
    EXPECT_TRUE(probe_no_child_left());
    EXPECT_EQ(frame.loop.handler, nullptr);
    EXPECT_EQ(frame.loop.timer, nullptr);
    EXPECT_EQ(unknown_unregistrations, 0);
    if (auto exit = reinterpret_cast<bool (*)()>(module.symbol("ModuleExit"))) exit();
    x11_test_close(x);
    std::system(("rm -rf '" + config + "'").c_str());
  }
  const IEditControllerVtbl *edit_vtbl() const {
    return *static_cast<const IEditControllerVtbl *const *>(edit);
  }
  tresult attach() {
    return view->vtbl->attached(view, reinterpret_cast<void *>(x.parent), kPlatformTypeX11EmbedWindowID);
  }
  std::function<void()> step() {
    return [this] { frame.loop.step(); };
  }
  bool wait_for_page() {
    return x11_test_pump_until(x, step(), [&] { return x11_test_count_colour(x, x.parent, accent) > 200; });
  }
  int accent_in(int left) { return x11_test_count_colour(x, x.parent, accent, left, 140, 130, 130); }
  // Drive's arc as long as Tone's (left 187): the same value.
  bool drive_shows_tone_value() {
    int d = accent_in(40), t = accent_in(187);
    return t > 100 && abs(d - t) * 10 < t;
  }
};

}  // namespace

TEST_F(vst3_x11_view, shows_the_page_and_turns_a_drag_into_edits) {
  EXPECT_EQ(view->vtbl->isPlatformTypeSupported(view, kPlatformTypeX11EmbedWindowID), kResultOk);
  // The controller's Drive at 25, Tone at 50, before the view opens.
  ASSERT_EQ(edit_vtbl()->setParamNormalized(edit, drive, 0.25), kResultOk);
  ASSERT_EQ(attach(), kResultOk);
  EXPECT_EQ(attach(), kInvalidArgument);  // already attached
  ASSERT_NE(frame.loop.handler, nullptr);
  EXPECT_EQ(frame.loop.period, 20u);
  ASSERT_EQ(x11_test_children(x, x.parent).size(), 1u);
  const Window editor = x11_test_children(x, x.parent)[0];
  ASSERT_TRUE(wait_for_page());
  ASSERT_TRUE(x11_test_pump_until(x, step(), [&] { return accent_in(40) * 4 < accent_in(187) * 3; }));
  const std::string shot = std::string(SKARROW_TEST_ARTIFACTS) + "/vst3_x11_view_page.png";
  EXPECT_TRUE(x11_test_screenshot(x, x.parent, shot));
  printf("screenshot: %s\n", shot.c_str());

  // Drive from 25 up by 50 px: 50.
  x11_test_drag(x, x.parent, drive_x, drive_y, drive_x, drive_y - 50, step());
  ASSERT_TRUE(x11_test_pump_until(
      x, step(), [&] { return !handler.calls.empty() && handler.calls.back().what == "end"; }));
  ASSERT_GE(handler.calls.size(), 4u);
  EXPECT_EQ(handler.calls[0], (handler_call{"begin", drive, 0}));
  EXPECT_EQ(handler.calls[1], (handler_call{"perform", drive, 0.25}));  // the value the page showed
  double last = 0.25;
  for (size_t i = 1; i + 1 < handler.calls.size(); ++i) {
    EXPECT_EQ(handler.calls[i].what, "perform");
    EXPECT_EQ(handler.calls[i].id, drive);
    EXPECT_GE(handler.calls[i].value, last);
    last = handler.calls[i].value;
  }
  EXPECT_EQ(last, 0.5);
  EXPECT_EQ(edit_vtbl()->getParamNormalized(edit, drive), 0.5);
  ASSERT_TRUE(x11_test_pump_until(x, step(), [&] { return drive_shows_tone_value(); }));

  // A host change moves the page back.
  ASSERT_EQ(edit_vtbl()->setParamNormalized(edit, drive, 0.25), kResultOk);
  ASSERT_TRUE(x11_test_pump_until(x, step(), [&] { return accent_in(40) * 4 < accent_in(187) * 3; }));

  // The host resizes its window and tells the view; the editor follows.
  XResizeWindow(x.display, x.parent, 1000, 500);
  ViewRect size = {0, 0, 1000, 500};
  EXPECT_EQ(view->vtbl->onSize(view, &size), kResultOk);
  ASSERT_TRUE(x11_test_pump_until(x, step(), [&] {
    int width, height;
    x11_test_size(x, editor, width, height);
    return width == 1000 && height == 500;
  }));
  ViewRect reported = {};
  EXPECT_EQ(view->vtbl->getSize(view, &reported), kResultOk);
  EXPECT_EQ(reported.right, 1000);
  EXPECT_EQ(reported.bottom, 500);

  EXPECT_EQ(view->vtbl->removed(view), kResultOk);
  EXPECT_TRUE(probe_no_child_left());
  EXPECT_TRUE(x11_test_children(x, x.parent).empty());
}

// No run loop from the frame, or an editor process that cannot start:
// attached answers kResultFalse and leaves nothing behind.
TEST_F(vst3_x11_view, without_run_loop_or_editor_process_the_view_stays_empty) {
  frame.offer_run_loop = false;
  EXPECT_EQ(attach(), kResultFalse);
  frame.offer_run_loop = true;
  const std::string display = getenv("DISPLAY");
  setenv("DISPLAY", ":99999", 1);  // the editor process finds no display
  EXPECT_EQ(attach(), kResultFalse);
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_TRUE(probe_no_child_left());
  EXPECT_EQ(frame.loop.handler, nullptr);
  EXPECT_TRUE(x11_test_children(x, x.parent).empty());
  ASSERT_EQ(attach(), kResultOk);  // and the view still opens afterwards
  ASSERT_TRUE(wait_for_page());
}

// The editor process killed: the view leaves the run loop and stays empty,
// the controller keeps working; removed and attached again start a new one.
TEST_F(vst3_x11_view, a_killed_editor_leaves_the_run_loop_and_reopens) {
  ASSERT_EQ(attach(), kResultOk);
  ASSERT_TRUE(wait_for_page());
  std::vector<pid_t> editor_pids = probe_children();
  ASSERT_EQ(editor_pids.size(), 1u);
  kill(editor_pids[0], SIGKILL);
  ASSERT_TRUE(x11_test_pump_until(x, step(), [&] { return frame.loop.handler == nullptr; }));
  EXPECT_EQ(frame.loop.timer, nullptr);
  EXPECT_TRUE(probe_no_child_left());
  EXPECT_EQ(edit_vtbl()->setParamNormalized(edit, drive, 0.75), kResultOk);
  EXPECT_EQ(view->vtbl->removed(view), kResultOk);
  ASSERT_EQ(attach(), kResultOk);
  ASSERT_TRUE(wait_for_page());
  EXPECT_EQ(probe_children().size(), 1u);
}

// Closing the view in the middle of a drag, removed or released: the editor
// process ends, and the host hears the gesture's endEdit once, before the
// view is gone, and nothing after.
TEST_F(vst3_x11_view, closing_during_a_drag_ends_the_gesture_with_the_host) {
  for (bool released : {false, true}) {
    SCOPED_TRACE(released ? "released" : "removed");
    handler.calls.clear();
    ASSERT_EQ(attach(), kResultOk);
    ASSERT_TRUE(wait_for_page());
    ASSERT_TRUE(x11_test_press_and_drag_until(x, x.parent, drive_x, drive_y, step(),
                                              [&] { return handler.calls.size() >= 3; }));
    EXPECT_EQ(handler.calls[0], (handler_call{"begin", drive, 0}));
    const size_t heard = handler.calls.size();
    if (released) {
      EXPECT_EQ(view->vtbl->unknown.release(view), 0u);
      view = nullptr;
    } else {
      EXPECT_EQ(view->vtbl->removed(view), kResultOk);
    }
    ASSERT_EQ(handler.calls.size(), heard + 1);
    EXPECT_EQ(handler.calls.back(), (handler_call{"end", drive, 0}));
    x11_test_pointer_release(x);
    EXPECT_TRUE(probe_no_child_left());
    EXPECT_EQ(handler.calls.size(), heard + 1);
  }
}

// The editor process killed in the middle of a drag: the host hears the
// gesture's endEdit once the view finds the process gone, and not again
// when the view is removed.
TEST_F(vst3_x11_view, a_killed_editor_ends_the_gesture_it_held) {
  ASSERT_EQ(attach(), kResultOk);
  ASSERT_TRUE(wait_for_page());
  ASSERT_TRUE(x11_test_press_and_drag_until(x, x.parent, drive_x, drive_y, step(),
                                            [&] { return handler.calls.size() >= 3; }));
  std::vector<pid_t> helpers = probe_children();
  ASSERT_EQ(helpers.size(), 1u);
  kill(helpers[0], SIGKILL);
  ASSERT_TRUE(x11_test_pump_until(x, step(), [&] { return frame.loop.handler == nullptr; }));
  x11_test_pointer_release(x);
  ASSERT_FALSE(handler.calls.empty());
  EXPECT_EQ(handler.calls.back(), (handler_call{"end", drive, 0}));
  const size_t heard = handler.calls.size();
  EXPECT_EQ(view->vtbl->removed(view), kResultOk);
  EXPECT_EQ(handler.calls.size(), heard);
  EXPECT_EQ(std::count(handler.calls.begin(), handler.calls.end(), handler_call{"end", drive, 0}), 1);
}

// Two views of one controller, each in its own parent window: a drag on the
// first view's page moves the second view's page as a host value would.
TEST_F(vst3_x11_view, two_views_stay_in_step) {
  ASSERT_EQ(edit_vtbl()->setParamNormalized(edit, drive, 0.25), kResultOk);
  x11_test_display below;  // below the first: a covered window has no picture
  ASSERT_TRUE(x11_test_open(below, 0, 500));
  test_frame second_frame;
  second_frame.face.vtbl = &frame_vtbl;
  second_frame.loop.face.vtbl = &loop_vtbl;
  IPlugView *second = reinterpret_cast<IPlugView *>(edit_vtbl()->createView(edit, "editor"));
  ASSERT_TRUE(second);
  ASSERT_EQ(second->vtbl->setFrame(second, &second_frame.face), kResultOk);
  ASSERT_EQ(attach(), kResultOk);
  ASSERT_EQ(
      second->vtbl->attached(second, reinterpret_cast<void *>(below.parent), kPlatformTypeX11EmbedWindowID),
      kResultOk);
  auto both = [&] {
    frame.loop.step();
    second_frame.loop.step();
    XSync(below.display, False);
  };
  auto below_accent = [&](int left) {
    return x11_test_count_colour(below, below.parent, accent, left, 140, 130, 130);
  };
  // Both pages show Drive at 25: its arc shorter than Tone's at 50.
  ASSERT_TRUE(x11_test_pump_until(x, both, [&] {
    return accent_in(40) * 4 < accent_in(187) * 3 && below_accent(187) > 100 &&
           below_accent(40) * 4 < below_accent(187) * 3;
  }));
  x11_test_drag(x, x.parent, drive_x, drive_y, drive_x, drive_y - 50, both);
  ASSERT_TRUE(x11_test_pump_until(
      x, both, [&] { return !handler.calls.empty() && handler.calls.back().what == "end"; }));
  EXPECT_EQ(edit_vtbl()->getParamNormalized(edit, drive), 0.5);
  // The second page's Drive arc now as long as its Tone arc: 50.
  EXPECT_TRUE(x11_test_pump_until(x, both, [&] {
    const int d = below_accent(40), t = below_accent(187);
    return t > 100 && abs(d - t) * 10 < t;
  }));
  EXPECT_EQ(second->vtbl->unknown.release(second), 0u);
  EXPECT_EQ(second_frame.loop.handler, nullptr);
  x11_test_close(below);
}
