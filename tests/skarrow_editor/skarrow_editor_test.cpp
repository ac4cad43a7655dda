// The skarrow-editor program and its client, with a probe page in place of the
// editor's: only strings cross the bridge, texts with line feeds and
// backslashes survive both ways, the news store answers inside the editor
// process, and the client keeps the values. Lines are capped and read as
// they come, whoever sends them.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor_client.h"
#include "process_probe.h"
#include "test_file_lines.h"
#include "x11_test_display.h"

namespace {

struct heard {
  char what;  // 'b', 's', 'e'
  uint32_t index;
  float value;
  bool operator==(const heard &) const = default;
};

std::vector<heard> calls;
void on_begin(void *, uint32_t index, float value) { calls.push_back({'b', index, value}); }
void on_set(void *, uint32_t index, float value) { calls.push_back({'s', index, value}); }
void on_end(void *, uint32_t index, float value) { calls.push_back({'e', index, value}); }

bool has(const heard &h) {
  for (const heard &c : calls)
    if (c == h) return true;
  return false;
}

// An editor program for the page, in the X11 window parent, reporting to the
// recorders above.
editor_client *start(const char *program, const char *page, unsigned long parent) {
  const editor_client_callbacks callbacks = {nullptr, on_begin, on_set, on_end};
  return editor_client_create(program, page, parent, 800, 400, &callbacks, 6);
}

}  // namespace

TEST(skarrow_editor, carries_strings_both_ways_and_answers_news_itself) {
  char pattern[] = "/tmp/skarrow-config-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string config = pattern;
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  x11_test_display x;
  ASSERT_TRUE(x11_test_open(x));
  editor_client *client = start(SKARROW_EDITOR_PROGRAM, SKARROW_BRIDGE_PAGE, x.parent);
  ASSERT_NE(client, nullptr);
  editor_client_set_parameter(client, 0, 1.0f);
  ASSERT_TRUE(x11_test_pump_until(
      x, [&] { editor_client_poll(client); },
      [&] {
        return has({'b', 4, 1.0f}) && has({'b', 5, 1.0f}) && !calls.empty() && calls.back().what == 'e' &&
               calls.back().index == 5;
      }));
  // The page's "s 2" reached the module and the store; its "g" was answered
  // from the store, index 0 to 5 (the last "e" is index 5's), and each value
  // came back as an "e", the module's own 1.0 for index 0 included.
  EXPECT_TRUE(has({'s', 2, 50.0f}));
  EXPECT_TRUE(has({'s', 3, 50.0f}));  // its 100000 trailing bytes stayed in skarrow-editor
  EXPECT_TRUE(has({'e', 0, 1.0f}));
  EXPECT_TRUE(has({'e', 2, 50.0f}));
  EXPECT_EQ(client->values[2], 50.0f);
  // Nothing else arrived: the object, the lone surrogate and the unknown kind
  // were dropped, the news texts stayed in the editor process.
  for (const heard &c : calls) {
    const bool expected = c == heard{'s', 2, 50.0f} || c == heard{'s', 3, 50.0f} || c.what == 'e' ||
                          (c.what == 'b' && c.index >= 4);
    EXPECT_TRUE(expected) << c.what << " " << c.index << " " << c.value;
  }
  FILE *f = fopen((config + "/Quenvar/nuvix-system").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char stored[64] = {};
  EXPECT_GT(fread(stored, 1, sizeof stored - 1, f), 0u);
  fclose(f);
  EXPECT_STREQ(stored, "line one\nline \\two");
  editor_client_destroy(client);
  for (pid_t pid : probe_children()) EXPECT_EQ(probe_state(pid), 0) << pid;
  x11_test_close(x);
  std::system(("rm -rf '" + config + "'").c_str());
}

namespace {

// An editor program of the test's own: a shell script in a folder of its
// own, removed with it.
struct fake_editor {
  std::string folder, program;
  explicit fake_editor(const char *script) {
    char pattern[] = "/tmp/skarrow-fake-editor-XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder = pattern;
    program = folder + "/skarrow-editor";
    FILE *f = fopen(program.c_str(), "w");
    if (!f) return;
    fputs(script, f);
    fclose(f);
    chmod(program.c_str(), 0755);
  }
  ~fake_editor() { std::system(("rm -rf '" + folder + "'").c_str()); }
  editor_client *start() { return ::start(program.c_str(), SKARROW_BRIDGE_PAGE, 1); }
};

// Polls the client as a host's idle calls do, until done() holds.
bool poll_until(editor_client *client, const std::function<bool()> &done) {
  for (int i = 0; i < 6000; ++i) {  // a bound for a hung editor, not a pace
    editor_client_poll(client);
    if (done()) return true;
    pollfd readable = {client->fd, POLLIN, 0};
    if (client->fd >= 0) poll(&readable, 1, 10);
  }
  return false;
}

}  // namespace

// An editor process that shows its window and then hangs, deaf to its socket
// closing: destroying the client ends it all the same and leaves no process.
TEST(skarrow_editor, a_hung_editor_is_ended_on_destroy) {
  fake_editor hung("#!/bin/sh\nprintf 'w 1234\\n' >&3\nexec sleep 1000\n");
  editor_client *client = hung.start();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->window, 0x1234u);
  EXPECT_TRUE(editor_client_poll(client));  // deaf, but there
  editor_client_destroy(client);
  EXPECT_TRUE(probe_no_child_left());
}

// A message written a byte at a time reaches the module once and whole.
TEST(skarrow_editor, a_message_cut_into_many_reads_arrives_once_and_whole) {
  calls.clear();
  // After the module's first value: "s 2 42480000" byte by byte, then "e".
  fake_editor slow(
      "#!/bin/sh\nprintf 'w 1234\\n' >&3\nread -r first <&3\n"
      "for c in s ' ' 2 ' ' 4 2 4 8 0 0 0 0; do printf '%s' \"$c\" >&3; done\n"
      "printf '\\ne 2 42480000\\n' >&3\nexec cat <&3 >/dev/null\n");
  editor_client *client = slow.start();
  ASSERT_NE(client, nullptr);
  editor_client_set_parameter(client, 0, 1.0f);
  ASSERT_TRUE(poll_until(client, [&] { return !calls.empty() && calls.back().what == 'e'; }));
  EXPECT_EQ(calls, (std::vector<heard>{{'s', 2, 50.0f}, {'e', 2, 50.0f}}));
  EXPECT_TRUE(editor_client_alive(client));
  editor_client_destroy(client);
  EXPECT_TRUE(probe_no_child_left());
}

// A program that sends a line longer than any message is lost as one
// that died: the client stops reading at the cap, ends it and reaps it.
TEST(skarrow_editor, a_huge_line_from_the_editor_loses_it_cleanly) {
  calls.clear();
  fake_editor flooding(
      "#!/bin/sh\nprintf 'w 1234\\n' >&3\nread -r first <&3\n"
      "printf 'g\\n' >&3\nhead -c 100000000 /dev/zero | tr '\\0' s >&3\nexec sleep 1000\n");
  editor_client *client = flooding.start();
  ASSERT_NE(client, nullptr);
  editor_client_set_parameter(client, 0, 1.0f);
  ASSERT_TRUE(poll_until(client, [&] { return !editor_client_alive(client); }));
  EXPECT_FALSE(editor_client_poll(client));
  EXPECT_EQ(client->values[0], 1.0f);  // the values stay
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(probe_no_child_left());
  editor_client_destroy(client);
}

// The real skarrow-editor given a line longer than any message by its module
// leaves on its own, closing its end of the socket.
TEST(skarrow_editor, a_huge_line_from_the_module_ends_the_editor) {
  x11_test_display x;
  ASSERT_TRUE(x11_test_open(x));
  editor_client *client = start(SKARROW_EDITOR_PROGRAM, SKARROW_BRIDGE_PAGE, x.parent);
  ASSERT_NE(client, nullptr);
  const std::string huge(1 << 20, 's');
  // The editor stops reading at the cap, so most of this may never be taken.
  for (size_t sent = 0; sent < huge.size();) {
    ssize_t n = send(client->fd, huge.data() + sent, huge.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) break;
    sent += size_t(n);
  }
  ASSERT_TRUE(x11_test_pump_until(
      x, [&] { editor_client_poll(client); }, [&] { return !editor_client_alive(client); }));
  EXPECT_TRUE(probe_no_child_left());
  editor_client_destroy(client);
  x11_test_close(x);
}

// Links leave for the desktop's handler only for web and mail addresses,
// unchanged; other schemes open nothing, even with a handler registered for
// them. The user's own settings here are the test's: every scheme the page
// tries has a recorder as its default handler.
TEST(skarrow_editor, only_web_and_mail_links_reach_the_desktop) {
  char pattern[] = "/tmp/skarrow-links-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string root = pattern, log = root + "/opened.log", recorder = root + "/record.sh";
  const char *schemes[] = {"http", "https", "mailto", "ms-msdt", "search-ms", "ms-officecmd", "skarrow-test"};
  ASSERT_EQ(std::system(("mkdir -p '" + root + "/data/applications' '" + root + "/config'").c_str()), 0);
  FILE *f = fopen(recorder.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n", log.c_str());
  fclose(f);
  ASSERT_EQ(chmod(recorder.c_str(), 0755), 0);
  std::string types, defaults = "[Default Applications]\n";
  for (const char *scheme : schemes) {
    types += std::string("x-scheme-handler/") + scheme + ";";
    defaults += std::string("x-scheme-handler/") + scheme + "=skarrow-record.desktop\n";
  }
  f = fopen((root + "/data/applications/skarrow-record.desktop").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "[Desktop Entry]\nType=Application\nName=Record\nExec=%s %%u\nMimeType=%s\nNoDisplay=true\n",
          recorder.c_str(), types.c_str());
  fclose(f);
  f = fopen((root + "/config/mimeapps.list").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(defaults.c_str(), f);
  fclose(f);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);

  x11_test_display x;
  ASSERT_TRUE(x11_test_open(x));
  calls.clear();
  editor_client *client = start(SKARROW_EDITOR_PROGRAM, SKARROW_LINKS_PAGE, x.parent);
  ASSERT_NE(client, nullptr);
  auto opened = [&] {
    std::vector<std::string> lines = test_file_lines(log);
    std::sort(lines.begin(), lines.end());  // the recorders run side by side
    return lines;
  };
  ASSERT_TRUE(x11_test_pump_until(
      x, [&] { editor_client_poll(client); },
      [&] {
        return has({'b', 5, 1.0f}) && opened().size() >= 3;
      }));
  EXPECT_EQ(opened(),
            (std::vector<std::string>{"http://example.org/", "https://example.com/a?b=1&c=%22d%22#e",
                                      "mailto:someone@example.com"}));
  EXPECT_TRUE(editor_client_alive(client));  // the page stayed
  editor_client_destroy(client);
  x11_test_close(x);
  unsetenv("XDG_DATA_HOME");
  std::system(("rm -rf '" + root + "'").c_str());
}
