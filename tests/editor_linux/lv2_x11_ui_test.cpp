// The LV2 UI of the built Linux bundle in a real X11 parent window under
// Xvfb: the editor process embeds the page, port events move it, a real
// pointer drag on Drive comes back as touch and port writes, the editor
// follows the parent's size, and the editor process's faults leave the host
// unharmed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/ui/ui.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "lock_holder.h"
#include "process_probe.h"
#include "test_file_lines.h"
#include "x11_test_display.h"

namespace {

// What the page paints its knobs' value arcs with (index.html's --accent).
constexpr uint32_t accent = 0xff8b3d;

struct host_call {
  char what;  // 'w' write, 'g' grab, 'r' release
  uint32_t port;
  float value;
};

struct lv2_ui_host {
  std::vector<host_call> calls;
  int resized_width = 0, resized_height = 0;
};

void write_port(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                const void *buffer) {
  float value = 0;
  if (size == sizeof value && protocol == 0) memcpy(&value, buffer, sizeof value);
  static_cast<lv2_ui_host *>(controller)->calls.push_back({'w', port, value});
}

void touch_port(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
  static_cast<lv2_ui_host *>(handle)->calls.push_back({grabbed ? 'g' : 'r', port, 0});
}

int resize_parent(LV2UI_Feature_Handle handle, int width, int height) {
  auto *host = static_cast<lv2_ui_host *>(handle);
  host->resized_width = width;
  host->resized_height = height;
  return 0;
}

std::string bundle_dir() { return SKARROW_LV2_BUNDLE_DIR; }

std::string artifact(const std::string &name) { return std::string(SKARROW_TEST_ARTIFACTS) + "/" + name; }

// A temporary configuration folder for the editor processes' news store.
struct config_folder {  // the editor processes never see the user's own
  std::string root, saved;
  bool had = false;
  config_folder() {
    char pattern[] = "/tmp/skarrow-config-XXXXXX";
    root = mkdtemp(pattern) ? pattern : "";
    if (const char *old = getenv("XDG_CONFIG_HOME")) {
      had = true;
      saved = old;
    }
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  }
  ~config_folder() {
    if (had)
      setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::system(("rm -rf '" + root + "'").c_str());
  }
  std::string read(const std::string &name) const {
    FILE *f = fopen((root + "/Quenvar/" + name).c_str(), "rb");
    if (!f) return "(absent)";
    std::string content;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) content.append(buffer, n);
    fclose(f);
    return content;
  }
};

class lv2_x11_ui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x11_test_open(x)) << "no X display";
    module = dlopen((bundle_dir() + "/quenvar-skarrow.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto entry = reinterpret_cast<const LV2UI_Descriptor *(*)(uint32_t)>(dlsym(module, "lv2ui_descriptor"));
    ASSERT_NE(entry, nullptr);
    descriptor = entry(0);
    ASSERT_NE(descriptor, nullptr);
    idle = static_cast<const LV2UI_Idle_Interface *>(descriptor->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(idle, nullptr);
  }
  void TearDown() override {
    if (handle) descriptor->cleanup(handle);
    if (module) dlclose(module);
    x11_test_close(x);
  }

  // Opens the UI in the parent with the given bundle folder.
  LV2UI_Handle open(const std::string &bundle, bool with_touch = true) {
    parent_feature = {LV2_UI__parent, reinterpret_cast<void *>(x.parent)};
    touch = {&host, touch_port};
    touch_feature = {LV2_UI__touch, &touch};
    resize = {&host, resize_parent};
    resize_feature = {LV2_UI__resize, &resize};
    const LV2_Feature *features[] = {&parent_feature, with_touch ? &touch_feature : &resize_feature,
                                     &resize_feature, nullptr};
    widget = nullptr;
    return descriptor->instantiate(descriptor, "https://quenvar.com/plugins/skarrow", (bundle + "/").c_str(),
                                   write_port, &host, &widget, features);
  }

  void set_port(uint32_t port, float value) { descriptor->port_event(handle, port, sizeof value, 0, &value); }
  // The six control ports at the plug-in's defaults, as a host sends them.
  void set_default_ports() {
    const float ports[] = {50, 50, 50, 100, 100, 1};  // enabled 1: not bypassed
    for (uint32_t i = 0; i < 6; ++i) set_port(i + 2, ports[i]);
  }

  std::function<void()> idle_step() {
    return [this] {
      if (handle) last_idle = idle->idle(handle);
    };
  }

  // The page has painted its controls: its script runs.
  bool wait_for_page() {
    return x11_test_pump_until(x, idle_step(),
                               [&] { return x11_test_count_colour(x, x.parent, accent) > 200; });
  }

  config_folder config;  // first: the editor processes inherit it
  x11_test_display x;
  void *module = nullptr;
  const LV2UI_Descriptor *descriptor = nullptr;
  const LV2UI_Idle_Interface *idle = nullptr;
  LV2UI_Handle handle = nullptr;
  LV2UI_Widget widget = nullptr;
  lv2_ui_host host;
  LV2UI_Touch touch;
  LV2UI_Resize resize;
  LV2_Feature parent_feature, touch_feature, resize_feature;
  int last_idle = 0;
};

}  // namespace

namespace {

// Where the page (laid out at 800 x 400) puts the Drive and Tone knobs.
constexpr int drive_x = 105, drive_y = 207;
struct area {
  int left, top, width, height;
};
constexpr area drive_area = {40, 140, 130, 130}, tone_area = {187, 140, 130, 130};

int accent_in(x11_test_display &x, const area &a) {
  return x11_test_count_colour(x, x.parent, accent, a.left, a.top, a.width, a.height);
}

// The knobs show the same value when their arcs are about as long.
bool drive_shows_tone_value(x11_test_display &x) {
  int drive = accent_in(x, drive_area), tone = accent_in(x, tone_area);
  return tone > 100 && abs(drive - tone) * 10 < tone;
}

}  // namespace

TEST_F(lv2_x11_ui, shows_the_page_in_the_parent_and_carries_a_drag_on_drive) {
  // A descriptor the host leaves open without close-on-exec must not reach
  // the editor process.
  int leaky[2];
  ASSERT_EQ(pipe(leaky), 0);
  handle = open(bundle_dir());
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(widget, nullptr);
  const Window editor = Window(reinterpret_cast<uintptr_t>(widget));
  EXPECT_EQ(x11_test_children(x, x.parent), std::vector<Window>{editor});
  EXPECT_EQ(host.resized_width, 800);
  EXPECT_EQ(host.resized_height, 400);
  const std::vector<pid_t> editor_pids = probe_children();
  ASSERT_EQ(editor_pids.size(), 1u);
  for (const std::string &target : probe_descriptors(editor_pids[0])) {
    EXPECT_NE(target, probe_own_descriptor(leaky[0]));
    EXPECT_NE(target, probe_own_descriptor(leaky[1]));
  }
  close(leaky[0]);
  close(leaky[1]);

  // The host's values before the page has loaded reach it (its "g").
  set_default_ports();
  ASSERT_TRUE(wait_for_page());
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(), [&] { return drive_shows_tone_value(x); }));

  // A host change moves the page: Drive to 25 shortens its arc.
  set_port(2, 25);
  ASSERT_TRUE(x11_test_pump_until(
      x, idle_step(), [&] { return accent_in(x, drive_area) * 4 < accent_in(x, tone_area) * 3; }));
  EXPECT_TRUE(x11_test_screenshot(x, x.parent, artifact("lv2_x11_ui_page.png")));
  printf("screenshot: %s\n", artifact("lv2_x11_ui_page.png").c_str());

  // A real drag up by 50 px: a quarter of the 200 px sweep, 25 to 50.
  host.calls.clear();
  x11_test_drag(x, x.parent, drive_x, drive_y, drive_x, drive_y - 50, idle_step());
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(),
                                  [&] { return !host.calls.empty() && host.calls.back().what == 'r'; }));
  ASSERT_GE(host.calls.size(), 4u);
  EXPECT_EQ(host.calls.front().what, 'g');
  EXPECT_EQ(host.calls.front().port, 2u);
  EXPECT_EQ(host.calls[1].what, 'w');
  EXPECT_EQ(host.calls[1].value, 25.0f);  // the grab carries the value the page showed
  float last = 25;
  for (size_t i = 1; i + 1 < host.calls.size(); ++i) {
    EXPECT_EQ(host.calls[i].what, 'w');
    EXPECT_EQ(host.calls[i].port, 2u);
    EXPECT_GE(host.calls[i].value, last);
    last = host.calls[i].value;
  }
  EXPECT_EQ(last, 50.0f);
  EXPECT_EQ(host.calls.back().port, 2u);
  // The page shows 50 now, Tone's value.
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(), [&] { return drive_shows_tone_value(x); }));
  EXPECT_TRUE(x11_test_screenshot(x, x.parent, artifact("lv2_x11_ui_after_drag.png")));

  // The editor follows its parent's size, and the page scales with it: its
  // arcs cover 1.25 squared as many pixels.
  const int accent_at_800 = x11_test_count_colour(x, x.parent, accent);
  XResizeWindow(x.display, x.parent, 1000, 500);
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(), [&] {
    int width, height;
    x11_test_size(x, editor, width, height);
    return width == 1000 && height == 500 &&
           x11_test_count_colour(x, x.parent, accent) * 10 > accent_at_800 * 14;
  }));
  EXPECT_TRUE(x11_test_screenshot(x, x.parent, artifact("lv2_x11_ui_resized.png")));
  EXPECT_EQ(last_idle, 0);

  descriptor->cleanup(handle);
  handle = nullptr;
  EXPECT_TRUE(probe_no_child_left());
  EXPECT_FALSE(x11_test_exists(x, editor));
}

namespace {

// A bundle folder of our own: the real page, and the editor program given.
std::string bundle_with_program(const char *script) {
  char pattern[] = "/tmp/skarrow-bundle-XXXXXX";
  if (!mkdtemp(pattern)) return "";
  std::string dir = pattern;
  std::system(("cp '" + bundle_dir() + "/index.html' '" + dir + "/'").c_str());
  if (script) {
    FILE *f = fopen((dir + "/skarrow-editor").c_str(), "w");
    fputs(script, f);
    fclose(f);
    chmod((dir + "/skarrow-editor").c_str(), 0755);
  }
  return dir;
}

}  // namespace

// A page that asks before the host has sent any port event, as it does in a
// host that sends none for ports at their defaults, is told the defaults, not
// zeros. An editor program of the test's own records what the module sends:
// the defaults as the editor opens, then the same six in answer to its "g";
// the real page then shows Drive at Tone's 50 without any port event.
TEST_F(lv2_x11_ui, a_page_asking_before_any_port_event_is_told_the_defaults) {
  const std::string recording = bundle_with_program(
      "#!/bin/sh\nprintf 'w 1234\\n' >&3\nread -r first <&3\nprintf '%s\\n' \"$first\" > \"$0.log\"\n"
      "printf 'g\\n' >&3\nexec cat <&3 >> \"$0.log\"\n");
  handle = open(recording);
  ASSERT_NE(handle, nullptr);
  const std::string log = recording + "/skarrow-editor.log";
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(), [&] { return test_file_lines(log).size() >= 12; }));
  std::vector<std::string> defaults = {"s 00000000 42480000", "s 00000001 42480000", "s 00000002 42480000",
                                       "s 00000003 42c80000", "s 00000004 42c80000", "s 00000005 00000000"};
  std::vector<std::string> expected = defaults;
  expected.insert(expected.end(), defaults.begin(), defaults.end());
  EXPECT_EQ(test_file_lines(log), expected);
  descriptor->cleanup(handle);
  handle = nullptr;
  EXPECT_TRUE(probe_no_child_left());
  std::system(("rm -rf '" + recording + "'").c_str());

  handle = open(bundle_dir());
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(wait_for_page());
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(), [&] { return drive_shows_tone_value(x); }));
}

// Every way the editor process cannot start ends in a null UI and a null
// widget, with no process left behind: no program, one that exits at once (a
// machine without WebKitGTK), no display for it, no parent window.
TEST_F(lv2_x11_ui, an_editor_that_cannot_start_gives_no_ui) {
  struct start_case {
    const char *name;
    std::string bundle;
    const char *display;  // null: the test's own
  };
  const start_case cases[] = {
      {"no program", bundle_with_program(nullptr), nullptr},
      {"exits at once", bundle_with_program("#!/bin/sh\nexit 127\n"), nullptr},
      {"no display", bundle_dir(), ":99999"},
  };
  const std::string display = getenv("DISPLAY");
  for (const start_case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.display) setenv("DISPLAY", c.display, 1);
    widget = reinterpret_cast<LV2UI_Widget>(1);
    EXPECT_EQ(open(c.bundle), nullptr);
    EXPECT_EQ(widget, nullptr);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_TRUE(probe_no_child_left());
  }
  const LV2_Feature *no_parent[] = {nullptr};
  EXPECT_EQ(descriptor->instantiate(descriptor, "", (bundle_dir() + "/").c_str(), write_port, &host, &widget,
                                    no_parent),
            nullptr);
  EXPECT_TRUE(x11_test_children(x, x.parent).empty());
}

// The editor process killed mid-session: the host keeps running, idle reports
// the UI closed, port events go nowhere, and a new UI starts a new process.
TEST_F(lv2_x11_ui, a_killed_editor_closes_the_ui_and_a_new_one_starts) {
  handle = open(bundle_dir());
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(wait_for_page());
  std::vector<pid_t> editor_pids = probe_children();
  ASSERT_EQ(editor_pids.size(), 1u);
  kill(editor_pids[0], SIGKILL);
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(), [&] { return last_idle == 1; }));
  EXPECT_TRUE(probe_no_child_left());  // reaped: no zombie
  set_port(2, 10);
  EXPECT_EQ(idle->idle(handle), 1);
  descriptor->cleanup(handle);
  handle = nullptr;

  handle = open(bundle_dir());
  ASSERT_NE(handle, nullptr);
  last_idle = 0;
  ASSERT_TRUE(wait_for_page());
  EXPECT_EQ(last_idle, 0);
  EXPECT_EQ(probe_children().size(), 1u);
}

namespace {

bool is_release_of(const host_call &call, uint32_t port) { return call.what == 'r' && call.port == port; }

}  // namespace

// Closing the UI while the pointer drags a knob ends the editor process at
// once; the host heard the grab, and at cleanup the release of that port and
// no write.
TEST_F(lv2_x11_ui, closing_during_a_drag_ends_the_editor_and_releases_the_port) {
  handle = open(bundle_dir());
  ASSERT_NE(handle, nullptr);
  set_default_ports();
  ASSERT_TRUE(wait_for_page());
  ASSERT_TRUE(x11_test_press_and_drag_until(x, x.parent, drive_x, drive_y, idle_step(),
                                            [&] { return host.calls.size() >= 3; }));
  EXPECT_EQ(host.calls.front().what, 'g');
  const size_t heard = host.calls.size();
  descriptor->cleanup(handle);
  handle = nullptr;
  ASSERT_EQ(host.calls.size(), heard + 1);
  EXPECT_TRUE(is_release_of(host.calls.back(), 2));
  x11_test_pointer_release(x);
  EXPECT_TRUE(probe_no_child_left());
  EXPECT_TRUE(x11_test_children(x, x.parent).empty());
  EXPECT_EQ(host.calls.size(), heard + 1);
}

// The editor process killed in the middle of a drag: the idle call that finds
// it gone releases the grabbed port, and cleanup does not release it again.
TEST_F(lv2_x11_ui, a_killed_editor_releases_the_port_it_held) {
  handle = open(bundle_dir());
  ASSERT_NE(handle, nullptr);
  set_default_ports();
  ASSERT_TRUE(wait_for_page());
  ASSERT_TRUE(x11_test_press_and_drag_until(x, x.parent, drive_x, drive_y, idle_step(),
                                            [&] { return host.calls.size() >= 3; }));
  std::vector<pid_t> helpers = probe_children();
  ASSERT_EQ(helpers.size(), 1u);
  kill(helpers[0], SIGKILL);
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(), [&] { return last_idle == 1; }));
  x11_test_pointer_release(x);
  ASSERT_FALSE(host.calls.empty());
  EXPECT_TRUE(is_release_of(host.calls.back(), 2));
  const size_t heard = host.calls.size();
  descriptor->cleanup(handle);
  handle = nullptr;
  EXPECT_EQ(host.calls.size(), heard);
  EXPECT_EQ(
      std::count_if(host.calls.begin(), host.calls.end(), [](const host_call &c) { return c.what == 'r'; }),
      1);
}

// A host that dies without cleanup: the editor process sees its socket close
// and leaves on its own.
TEST_F(lv2_x11_ui, the_editor_leaves_when_its_host_dies) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  pid_t dying_host = fork();
  ASSERT_GE(dying_host, 0);
  if (dying_host == 0) {
    x11_test_display own;
    if (!x11_test_open(own)) _exit(1);
    x = own;
    LV2UI_Handle ui = open(bundle_dir());
    pid_t editor_pid = ui ? probe_children().at(0) : 0;
    if (write(report[1], &editor_pid, sizeof editor_pid) != sizeof editor_pid) _exit(2);
    _exit(0);  // no cleanup: the socket closes with the process
  }
  close(report[1]);
  pid_t editor_pid = 0;
  ASSERT_EQ(read(report[0], &editor_pid, sizeof editor_pid), ssize_t(sizeof editor_pid));
  close(report[0]);
  ASSERT_GT(editor_pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(dying_host, &status, 0), dying_host);
  // Now our child, as the subreaper: it ends by itself, normally.
  ASSERT_EQ(waitpid(editor_pid, &status, 0), editor_pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

namespace {

// The page stores its news and its version once it has read the store: both
// files hold a version token, a space and the page's data.
bool stored_by_page(const std::string &content) {
  return content != "(absent)" && content.size() > 9 && content[8] == ' ';
}

}  // namespace

// Two editors at once on the same configuration folder: both pages read the
// store and settle on one set of files.
TEST_F(lv2_x11_ui, two_editors_share_the_news_files) {
  handle = open(bundle_dir());
  ASSERT_NE(handle, nullptr);
  x11_test_display second;  // below the first: a covered window has no picture
  ASSERT_TRUE(x11_test_open(second, 0, 500));
  std::swap(x, second);
  LV2UI_Handle other = open(bundle_dir());
  std::swap(x, second);
  ASSERT_NE(other, nullptr);
  int other_idle = 0;
  auto both = [&] {
    idle_step()();
    other_idle = idle->idle(other);
  };
  ASSERT_TRUE(x11_test_pump_until(x, both, [&] {
    return stored_by_page(config.read("nuvix-news")) && stored_by_page(config.read("skarrow/latest")) &&
           x11_test_count_colour(second, second.parent, accent) > 200 &&
           x11_test_count_colour(x, x.parent, accent) > 200;
  }));
  const std::string news = config.read("nuvix-news"), latest = config.read("skarrow/latest");
  // A few more rounds: a second page that took the files for absent would
  // write them again; one that read them leaves them be.
  x11_test_pump_until(
      x, both, [&] { return false; }, 500);
  EXPECT_EQ(config.read("nuvix-news"), news);
  EXPECT_EQ(config.read("skarrow/latest"), latest);
  EXPECT_EQ(last_idle, 0);
  EXPECT_EQ(other_idle, 0);
  descriptor->cleanup(other);
  x11_test_close(second);
}

// Another process holds the news file's lock while an editor opens: the
// editor process waits for it (the host does not), then the page stores its
// news once the holder lets go.
TEST_F(lv2_x11_ui, the_news_store_waits_for_a_lock_held_by_another_process) {
  ASSERT_EQ(mkdir((config.root + "/Quenvar").c_str(), 0777), 0);
  const std::string path = config.root + "/Quenvar/nuvix-news";
  lock_holder holder;
  ASSERT_TRUE(lock_holder_start(holder, path));

  handle = open(bundle_dir());
  ASSERT_NE(handle, nullptr);
  pid_t editor_pid = 0;
  for (pid_t pid : probe_children())
    if (pid != holder.pid) editor_pid = pid;
  ASSERT_GT(editor_pid, 0);
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(), [&] { return probe_waits_in_fcntl(editor_pid); }));
  EXPECT_EQ(config.read("nuvix-news"), "");
  EXPECT_EQ(last_idle, 0);  // the host's UI thread goes on

  EXPECT_EQ(lock_holder_finish(holder), 0);
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(), [&] { return stored_by_page(config.read("nuvix-news")); }));
  EXPECT_EQ(last_idle, 0);
}

// Keyboard: a click on Drive focuses it on the page, and Up, typed while the
// host's window has the keyboard, raises it one step as a whole gesture.
TEST_F(lv2_x11_ui, keys_reach_the_page_after_a_click) {
  handle = open(bundle_dir());
  ASSERT_NE(handle, nullptr);
  set_default_ports();
  ASSERT_TRUE(wait_for_page());
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(), [&] { return drive_shows_tone_value(x); }));
  x11_test_pointer_press(x, x.parent, drive_x, drive_y);
  x11_test_pointer_release(x);
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(),
                                  [&] { return !host.calls.empty() && host.calls.back().what == 'r'; }));
  host.calls.clear();
  // The host's window has the keyboard, as a window manager gives it; X hands
  // the keys to the editor inside it, under the pointer.
  XSetInputFocus(x.display, x.parent, RevertToParent, CurrentTime);
  x11_test_key(x, "Up");
  ASSERT_TRUE(x11_test_pump_until(x, idle_step(),
                                  [&] { return !host.calls.empty() && host.calls.back().what == 'r'; }));
  ASSERT_GE(host.calls.size(), 3u);
  EXPECT_EQ(host.calls.front().what, 'g');
  EXPECT_EQ(host.calls[1].value, 50.0f);
  EXPECT_EQ(host.calls[host.calls.size() - 2].value, 51.0f);
}
