// The news end to end: the real page's news texts against the real news
// store, with real files under a temporary APPDATA, through editors of both
// modules opened one after another.
#include "live_fixture.h"
#include "live_lv2_host.h"
#include "live_vst3_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool contains(const std::vector<std::string> &lines, const std::string &line) {
  for (const std::string &l : lines)
    if (l == line) return true;
  return false;
}

struct live_news : testing::Test {
  live_fixture live;
  live_vst3_host host{live.copy_vst3_bundle()};
  std::string store;  // the maker folder under APPDATA

  void SetUp() override {
    ASSERT_TRUE(live.connected());
    ASSERT_TRUE(host.loaded());
    use_appdata("first");
  }
  void use_appdata(const std::string &name) {
    std::string folder = live.appdata + "\\" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    SetEnvironmentVariableA("APPDATA", folder.c_str());
    store = folder + "\\Quenvar";
  }
  std::string file(const char *name) const { return store + "\\" + name; }

  std::unique_ptr<live_vst3_editor> open() {
    auto editor = host.open();
    EXPECT_NE(editor->window, nullptr);
    if (editor->window) live.quiesce(editor->window);
    return editor;
  }
  void close(std::unique_ptr<live_vst3_editor> &editor) {
    EXPECT_EQ(live.problems(editor->window), std::vector<std::string>{});
    HWND window = editor->window;
    editor.reset();
    live.expect_page_closed(window);
  }

  // The texts this page version stores: its revision is its version, one
  // byte per part.
  std::string token(HWND window) {
    std::string version = live.eval(window, "document.getElementById('version').textContent.split(' ')[1]");
    unsigned a = 0, b = 0, c = 0;
    EXPECT_EQ(sscanf(version.c_str(), "%u.%u.%u", &a, &b, &c), 3) << version;
    char text[16];
    snprintf(text, sizeof text, "%08x", (a << 16) | (b << 8) | c);
    return text;
  }
  std::string news_label(HWND window) {
    return live.eval(window, "document.getElementById('news-button').getAttribute('aria-label')");
  }
  std::string news_list(HWND window) {
    return live.eval(window, "document.getElementById('news-list').textContent");
  }
  std::string own_notes_title(HWND window) {
    // The page's own first entry as it shows it when nothing else is stored.
    return live.eval(window, "document.querySelector('#news-list h3').textContent");
  }
  void read_news(HWND window) {
    live.click(window, "#news-button");
    live.quiesce(window);
  }
};

TEST_F(live_news, first_open_stores_the_notes_reading_marks_them_for_the_next_editor) {
  auto first = open();
  ASSERT_NE(first->window, nullptr);
  const std::string rev = token(first->window);
  const std::string title = own_notes_title(first->window);
  EXPECT_FALSE(title.empty());

  // The first init found nothing: the page stored its notes and its version.
  bool exists = false;
  const std::string news = live_fixture::read_file(file("nuvix-news"));
  EXPECT_EQ(news.rfind(rev + " {", 0), 0u) << news;
  EXPECT_NE(news.find("\"title\":\"" + title + "\""), std::string::npos) << news;
  EXPECT_EQ(live_fixture::read_file(file("skarrow\\latest")),
            rev + " {\"version\":\"" +
                live.eval(first->window, "document.getElementById('version').textContent.split(' ')[1]") +
                "\"}");
  live_fixture::read_file(file("nuvix-system"), &exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(news_label(first->window), "News, unread");
  EXPECT_EQ(live.eval(first->window, "document.getElementById('news-dot').hidden"), "false");

  // Reading them: the panel shows them, the mark goes, the marker is stored.
  read_news(first->window);
  EXPECT_EQ(live.eval(first->window, "document.getElementById('news').hidden"), "false");
  EXPECT_NE(news_list(first->window).find(title), std::string::npos);
  EXPECT_EQ(news_label(first->window), "News");
  const std::string system = live_fixture::read_file(file("nuvix-system"));
  EXPECT_EQ(system, rev + " {\"read\":\"" + rev + "\"}");
  EXPECT_TRUE(contains(live.f.posts(first->window), "m nuvixV1 getNews " + news));
  EXPECT_NE(live.screenshot(first->window, "live-news-read.png"), "");
  close(first);

  // Another module instance's new page, here the LV2 module's, finds them read.
  live_lv2_host lv2{live.copy_lv2_bundle()};
  const float ports[] = {50, 50, 50, 100, 100, 1};
  ASSERT_TRUE(lv2.open(live.f.parent, ports));
  HWND second = lv2.window;
  live.quiesce(second);
  std::vector<std::string> replies;
  for (const std::string &post : live.f.posts(second))
    if (post.rfind("m ", 0) == 0) replies.push_back(post);
  ASSERT_GE(replies.size(), 4u);
  EXPECT_EQ(
      std::vector<std::string>(replies.begin(), replies.begin() + 4),
      (std::vector<std::string>{"m nuvixV1 initSid " + system, "m nuvixV1 initNews " + news,
                                "m nuvixV1 initLatest " + live_fixture::read_file(file("skarrow\\latest")),
                                "m nuvixV1 initDone "}));
  EXPECT_EQ(news_label(second), "News");
  EXPECT_EQ(live.eval(second, "document.getElementById('news-dot').hidden"), "true");
  EXPECT_EQ(live_fixture::read_file(file("nuvix-news")), news);
  EXPECT_EQ(live_fixture::read_file(file("nuvix-system")), system);
  EXPECT_EQ(live.problems(second), std::vector<std::string>{});
  lv2.close();
  live.expect_page_closed(second);
}

TEST_F(live_news, two_editors_opening_on_an_empty_store_agree) {
  // Both find nothing and both try to store their notes: one of them wins,
  // the other hears of it as a conflict or reads it, whatever the order.
  auto first = host.open();
  auto second = host.open();
  ASSERT_NE(first->window, nullptr);
  ASSERT_NE(second->window, nullptr);
  for (int round = 0; round < 2; ++round) {
    live.quiesce(first->window);
    live.quiesce(second->window);
  }
  const std::string rev = token(first->window);
  const std::string news = live_fixture::read_file(file("nuvix-news"));
  EXPECT_EQ(news.rfind(rev + " {", 0), 0u) << news;
  EXPECT_NE(news.find(own_notes_title(first->window)), std::string::npos);
  for (live_vst3_editor *editor : {first.get(), second.get()}) {
    EXPECT_EQ(news_label(editor->window), "News, unread");
    EXPECT_EQ(own_notes_title(editor->window), own_notes_title(first->window));
  }
  read_news(second->window);
  EXPECT_EQ(live_fixture::read_file(file("nuvix-system")), rev + " {\"read\":\"" + rev + "\"}");
  close(first);
  close(second);
}

TEST_F(live_news, a_file_damaged_between_opens_leaves_page_and_store_working) {
  struct damage {
    const char *name;
    const char *file;
    std::string bytes;
    bool repaired;  // the page stores its own text in its place
  };
  const damage cases[] = {
      {"news without a revision", "nuvix-news", "garbage, not a revision {\"entries\":", true},
      {"news cut short", "nuvix-news", "0001", true},
      {"news emptied", "nuvix-news", "", true},
      {"latest without a revision", "skarrow\\latest", "zzzzzzzzzz", true},
      {"system without a revision", "nuvix-system", std::string("\x01\x02 junk", 7), true},
      // Bytes that are no UTF-8 cannot reach the page: it shows its own notes.
      {"news not UTF-8", "nuvix-news", "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8 x", false},
  };
  int serial = 0;
  for (const damage &d : cases) {
    SCOPED_TRACE(d.name);
    use_appdata("case" + std::to_string(++serial));
    auto first = open();
    ASSERT_NE(first->window, nullptr);
    const std::string title = own_notes_title(first->window);
    read_news(first->window);
    const std::string good = live_fixture::read_file(file(d.file));
    close(first);

    live_fixture::write_file(file(d.file), d.bytes);
    auto second = open();
    ASSERT_NE(second->window, nullptr);
    read_news(second->window);
    EXPECT_NE(news_list(second->window).find(title), std::string::npos);
    EXPECT_EQ(news_label(second->window), "News");
    EXPECT_EQ(live_fixture::read_file(file(d.file)), d.repaired ? good : d.bytes);
    // The page's controls and the store still answer.
    live.click(second->window, "#news-close");
    second->handler.calls.clear();
    live.key(second->window, 0, "ArrowUp");
    EXPECT_EQ(second->handler.calls.size(), 5u);
    read_news(second->window);
    close(second);
  }
}

}  // namespace
