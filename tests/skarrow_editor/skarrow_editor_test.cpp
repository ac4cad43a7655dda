// The skarrow-editor program and its client, with a probe page in place of the
// editor's: only strings cross the bridge, texts with line feeds and
// backslashes survive both ways, the news store answers inside the editor
// process, and the client keeps the values.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor_client.h"
#include "process_probe.h"
#include "x11_test_display.h"

namespace {

struct heard {
  char what;  // 'b', 's', 'e'
  uint32_t index;
  float value;
  bool operator==(const heard&) const = default;
};

std::vector<heard> calls;
void on_begin(void*, uint32_t index, float value) { calls.push_back({'b', index, value}); }
void on_set(void*, uint32_t index, float value) { calls.push_back({'s', index, value}); }
void on_end(void*, uint32_t index, float value) { calls.push_back({'e', index, value}); }

bool has(const heard& h) {
  for (const heard& c : calls)
    if (c == h) return true;
  return false;
}

}  // namespace

TEST(skarrow_editor, carries_strings_both_ways_and_answers_news_itself) {
  char pattern[] = "/tmp/skarrow-config-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string config = pattern;
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  x11_test_display x;
  ASSERT_TRUE(x11_test_open(x));
  const editor_client_callbacks callbacks = {nullptr, on_begin, on_set, on_end};
  editor_client* client = editor_client_create(SKARROW_EDITOR_PROGRAM, SKARROW_BRIDGE_PAGE, x.parent, 800, 400,
                                               &callbacks, 6);
  ASSERT_NE(client, nullptr);
  editor_client_set_parameter(client, 0, 1.0f);
  ASSERT_TRUE(x11_test_pump_until(x, [&] { editor_client_poll(client); },
                                  [&] { return has({'b', 4, 1.0f}) && has({'b', 5, 1.0f}) && !calls.empty() &&
                                                  calls.back().what == 'e' && calls.back().index == 5; }));
  // The page's "s 2" reached the module and the store; its "g" was answered
  // from the store, index 0 to 5 (the last "e" is index 5's), and each value
  // came back as an "e", the module's own 1.0 for index 0 included.
  EXPECT_TRUE(has({'s', 2, 50.0f}));
  EXPECT_TRUE(has({'e', 0, 1.0f}));
  EXPECT_TRUE(has({'e', 2, 50.0f}));
  EXPECT_EQ(client->values[2], 50.0f);
  // Nothing else arrived: the object, the lone surrogate and the unknown kind
  // were dropped, the news texts stayed in the editor process.
  for (const heard& c : calls) {
    const bool expected = c == heard{'s', 2, 50.0f} || c.what == 'e' || (c.what == 'b' && c.index >= 4);
    EXPECT_TRUE(expected)
        << c.what << " " << c.index << " " << c.value;
  }
  FILE* f = fopen((config + "/Quenvar/nuvix-system").c_str(), "rb");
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

// An editor process that shows its window and then hangs, deaf to its socket
// closing: destroying the client ends it all the same and leaves no process.
TEST(skarrow_editor, a_hung_editor_is_ended_on_destroy) {
  char pattern[] = "/tmp/skarrow-hung-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string program = std::string(pattern) + "/skarrow-editor";
  FILE* f = fopen(program.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("#!/bin/sh\nprintf 'w 1234\\n' >&3\nexec sleep 1000\n", f);
  fclose(f);
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  const editor_client_callbacks callbacks = {nullptr, on_begin, on_set, on_end};
  editor_client* client = editor_client_create(program.c_str(), SKARROW_BRIDGE_PAGE, 1, 800, 400, &callbacks, 6);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->window, 0x1234u);
  EXPECT_TRUE(editor_client_poll(client));  // deaf, but there
  editor_client_destroy(client);
  for (pid_t pid : probe_children()) EXPECT_EQ(probe_state(pid), 0) << pid;
  std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
}
