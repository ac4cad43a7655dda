// The Linux news store against real files in a temporary XDG_CONFIG_HOME:
// the page's texts, LF kept as sent, the id rule, and a lock held by another
// process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "news_store_core.h"
#include "news_store_posix.h"
#include "lock_holder.h"
#include "process_probe.h"

namespace {

std::vector<std::string> sent;

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(absent)";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string &path, const std::string &content) {
  std::ofstream(path, std::ios::binary) << content;
}

class news_posix : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/skarrow-news-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    base = root + "/Quenvar";
    sent.clear();
  }
  void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
  void send(const std::string &text) { news_store_handle_message(text.c_str(), record, nullptr); }
  static void record(void *, const char *text) { sent.emplace_back(text); }
  std::string root, base;
};

}  // namespace

TEST_F(news_posix, init_reads_the_three_files_and_keeps_lf) {
  send("nuvixV1 init u1");
  EXPECT_EQ(sent, std::vector<std::string>{"nuvixV1 initDone "});
  ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((base + "/u1").c_str(), 0777), 0);
  write_file(base + "/nuvix-system", "sid\n");
  write_file(base + "/nuvix-news", "");
  write_file(base + "/u1/latest", "L0000001 x\r\ny");
  sent.clear();
  send("nuvixV1 init u1");
  EXPECT_EQ(sent, (std::vector<std::string>{"nuvixV1 initSid sid\n", "nuvixV1 initNews ",
                                            "nuvixV1 initLatest L0000001 x\r\ny", "nuvixV1 initDone "}));
}

TEST_F(news_posix, writes_and_conditional_updates_follow_the_token_rule) {
  struct step {
    const char *text;
    const char *reply;  // null: none
    const char *news;   // the news file afterwards
  };
  const step steps[] = {
      {"nuvixV1 syncNews - N0000001 first\nline", nullptr, "N0000001 first\nline"},
      {"nuvixV1 syncNews - N0000002 again", "nuvixV1 syncNewsConflict N0000001 first\nline",
       "N0000001 first\nline"},
      {"nuvixV1 syncNews n0000001 N0000003 case", "nuvixV1 syncNewsConflict N0000001 first\nline",
       "N0000001 first\nline"},
      {"nuvixV1 syncNews N0000001 N0000004 taken", nullptr, "N0000004 taken"},
      {"nuvixV1 syncNews N000000", nullptr, "N0000004 taken"},  // too short: ignored
      {"nuvixV1 syncNewsForce short", nullptr, "short"},
      {"nuvixV1 syncNews ABCDEFGH x", "nuvixV1 syncNewsConflict short", "short"},
      {"nuvixV1 getNews ", "nuvixV1 getNews short", "short"},
      {"nuvixV1 getNews", nullptr, "short"},
  };
  for (const step &s : steps) {
    SCOPED_TRACE(s.text);
    sent.clear();
    send(s.text);
    EXPECT_EQ(sent, s.reply ? std::vector<std::string>{s.reply} : std::vector<std::string>{});
    EXPECT_EQ(read_file(base + "/nuvix-news"), s.news);
  }
  send("nuvixV1 newSid a\nb");
  EXPECT_EQ(read_file(base + "/nuvix-system"), "a\nb");
  send("nuvixV1 syncLatest u7 - L0000001 new");
  EXPECT_EQ(read_file(base + "/u7/latest"), "L0000001 new");
  send("nuvixV1 syncLatestForce u8 forced");
  EXPECT_EQ(read_file(base + "/u8/latest"), "forced");
}

// A news file cut inside a character (a full disk truncated it, then the
// write stopped) cannot reach the page: init says nothing rather than part
// of the store, a conflict is still answered with what can be read, and the
// page's next update replaces the damage.
TEST_F(news_posix, a_news_file_cut_inside_a_character_is_answered_and_replaced) {
  struct damage {
    const char *content;
    const char *readable;  // what the conflict reply carries: the whole characters, then U+FFFD
    const char *update;    // what the page sends on reading that: the token it saw whole, or a forced write
  } cases[] = {
      {"N0000001 {\"t\":\"caf\xc3", "N0000001 {\"t\":\"caf\xef\xbf\xbd",
       "nuvixV1 syncNews N0000001 N0000003 mended"},
      {"N00\xe2\x82"
       "00001 x",
       "N00\xef\xbf\xbd", "nuvixV1 syncNewsForce N0000003 mended"},
      {"\xf0\x9f\x8e", "\xef\xbf\xbd", "nuvixV1 syncNewsForce N0000003 mended"},
  };
  ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((base + "/u1").c_str(), 0777), 0);
  write_file(base + "/nuvix-system", "sid");
  write_file(base + "/u1/latest", "latest");
  for (const damage &d : cases) {
    SCOPED_TRACE(d.readable);
    write_file(base + "/nuvix-news", d.content);
    sent.clear();
    send("nuvixV1 init u1");
    send("nuvixV1 getNews ");
    EXPECT_EQ(sent, std::vector<std::string>{});
    send("nuvixV1 syncNews - N0000002 mine");
    EXPECT_EQ(sent, std::vector<std::string>{std::string("nuvixV1 syncNewsConflict ") + d.readable});
    EXPECT_EQ(read_file(base + "/nuvix-news"), d.content);
    sent.clear();
    send(d.update);
    EXPECT_EQ(sent, std::vector<std::string>{});
    EXPECT_EQ(read_file(base + "/nuvix-news"), "N0000003 mended");
    send("nuvixV1 init u1");
    EXPECT_EQ(sent, (std::vector<std::string>{"nuvixV1 initSid sid", "nuvixV1 initNews N0000003 mended",
                                              "nuvixV1 initLatest latest", "nuvixV1 initDone "}));
  }
}

TEST_F(news_posix, ids_that_leave_their_folder_touch_nothing) {
  for (const char *id : {"..", ".", "a/b", "a\\b", "a:b", "tab\there", ". .", ""}) {
    SCOPED_TRACE(id);
    sent.clear();
    send(std::string("nuvixV1 syncLatestForce ") + id + " x");
    send(std::string("nuvixV1 syncLatest ") + id + " - x");
    send(std::string("nuvixV1 init ") + id);
    EXPECT_EQ(sent, std::vector<std::string>{});  // init: the read fails, nothing is said
  }
  EXPECT_EQ(read_file(root + "/latest"), "(absent)");
  EXPECT_EQ(read_file(base + "/latest"), "(absent)");
}

TEST_F(news_posix, home_config_is_the_default_and_a_relative_setting_is_ignored) {
  setenv("XDG_CONFIG_HOME", "relative/folder", 1);
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", root.c_str(), 1);
  send("nuvixV1 syncNewsForce at-home");
  EXPECT_EQ(read_file(root + "/.config/Quenvar/nuvix-news"), "at-home");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  const char *news[] = {news_store_news_file};
  char *content = nullptr;
  EXPECT_EQ(news_store_read(news, 1, &content), -1);
  setenv("HOME", home.c_str(), 1);
}

// Another process holds the lock on an empty news file; an update waits for
// it, and when the holder leaves content behind, the update sees it and
// reports the conflict instead of overwriting.
TEST_F(news_posix, an_update_waits_for_the_lock_of_another_process) {
  ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
  const std::string path = base + "/nuvix-news";
  lock_holder holder;
  ASSERT_TRUE(lock_holder_start(holder, path, "C0000001 from the holder"));
  std::atomic<pid_t> tid{0};
  std::thread updater([&] {
    tid = pid_t(syscall(SYS_gettid));
    send("nuvixV1 syncNews - N0000001 mine");
  });
  while (tid == 0 || !probe_waits_in_fcntl(tid)) std::this_thread::yield();
  EXPECT_EQ(read_file(path), "");
  EXPECT_EQ(lock_holder_finish(holder), 0);
  updater.join();
  EXPECT_EQ(sent, std::vector<std::string>{"nuvixV1 syncNewsConflict C0000001 from the holder"});
  EXPECT_EQ(read_file(path), "C0000001 from the holder");
}
