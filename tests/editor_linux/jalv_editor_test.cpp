// A real LV2 host: jalv's GTK 3 front end (its suil embeds X11 UIs) opens the
// editor of the built Linux bundle under Xvfb, on a JACK server of the test's
// own with the dummy driver; the editor process leaves with jalv.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xutil.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "process_probe.h"
#include "x11_test_display.h"

extern char **environ;

namespace {

constexpr uint32_t accent = 0xff8b3d;  // the page's value arcs

pid_t start(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int finish(pid_t pid) {
  int status = -1;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  return status;
}

std::string name_of(Display *display, Window window) {
  char *name = nullptr;
  std::string text;
  if (XFetchName(display, window, &name) && name) text = name;
  if (name) XFree(name);
  return text;
}

// The first window under top (depth first) whose name is name; 0 if none.
Window find_named(x11_test_display &x, Window top, const std::string &name) {
  for (Window child : x11_test_children(x, top)) {
    if (name_of(x.display, child) == name) return child;
    if (Window found = find_named(x, child, name)) return found;
  }
  return 0;
}

}  // namespace

TEST(jalv_editor, jalv_shows_the_editor_and_ends_it) {
  char pattern[] = "/tmp/skarrow-jalv-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string config = pattern;
  const std::string server = "skarrow-test-" + std::to_string(getpid());
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  setenv("LV2_PATH", SKARROW_LV2_BUNDLES, 1);
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

  pid_t jackd = start({"jackd", "-n", server, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "1024"});
  ASSERT_GT(jackd, 0);
  ASSERT_EQ(finish(start({"jack_wait", "-s", server, "-w", "-t", "60"})), 0) << "JACK did not start";

  x11_test_display x;
  ASSERT_TRUE(x11_test_open(x));
  XUnmapWindow(x.display, x.parent);  // jalv's window is the only one shown
  pid_t jalv = start({"jalv.gtk3", "https://quenvar.com/plugins/skarrow"});
  ASSERT_GT(jalv, 0);
  const Window root = DefaultRootWindow(x.display);
  Window top = 0, editor = 0;
  EXPECT_TRUE(x11_test_pump_until(x, nullptr, [&] {
    for (Window child : x11_test_children(x, root)) {
      if (name_of(x.display, child) != "Skarrow") continue;
      top = child;
      editor = find_named(x, child, "skarrow-editor");
    }
    return editor && x11_test_count_colour(x, editor, accent) > 200;
  }));
  if (editor) {
    int width, height;
    x11_test_size(x, editor, width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 400);
    const std::string shot = std::string(SKARROW_TEST_ARTIFACTS) + "/jalv_editor.png";
    EXPECT_TRUE(x11_test_screenshot(x, top, shot));
    printf("screenshot: %s\n", shot.c_str());
  }

  // jalv closes; its editor process, ours now as the subreaper, follows.
  std::vector<pid_t> before = probe_children();
  kill(jalv, SIGTERM);
  finish(jalv);
  for (pid_t pid : probe_children()) {
    if (pid == jackd) continue;
    bool new_child = true;
    for (pid_t b : before) new_child &= b != pid;
    if (new_child) {
      EXPECT_EQ(finish(pid), 0) << "an orphan of jalv did not end by itself";
    }
  }
  kill(jackd, SIGTERM);
  finish(jackd);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  x11_test_close(x);
  std::system(("rm -rf '" + config + "'").c_str());
}
