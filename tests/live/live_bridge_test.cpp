// The live mode itself: texts of every kind cross between the native side
// and the page in a real browser unchanged and in order, both ways, over a
// plain editor host (the fixture's module side and a page of its own).
#include "live_fixture.h"

#include "standin_live.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(live_bridge, texts_cross_unchanged_and_in_order) {
  live_fixture live;
  ASSERT_TRUE(live.connected());
  editor_host *host = live.f.create();
  ASSERT_NE(host, nullptr);
  HWND window = host->editor_window;
  live.settle(window);
  live.eval(window,
            "window.got = []; chrome.webview.addEventListener('message', (e) => got.push(e.data)); 0");

  // Line breaks, quotes, escapes, characters beyond the basic plane.
  const std::vector<std::string> texts = {"line one\nline two",
                                          "tab\t\"quoted\" back\\slash \xe2\x9c\x93 \xf0\x9d\x84\x9e", "",
                                          "\r\n", "s 00000000 42480000"};
  for (const std::string &text : texts) editor_host_send_text(host, text.c_str());
  live.settle(window);
  ASSERT_EQ(live.eval(window, "got.length"), std::to_string(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(live.eval(window, "got[" + std::to_string(i) + "]"), "m " + texts[i]);

  // What the page posts: strings unchanged; anything else, or a string with
  // a lone surrogate, reaches the handler as nothing.
  live.f.clear_calls();
  live.eval(window,
            "chrome.webview.postMessage('m a\\nb \\u2713 \\ud834\\udd1e'); chrome.webview.postMessage({not: "
            "'text'});"
            "chrome.webview.postMessage('m \\ud800 lone'); chrome.webview.postMessage('m last'); 0");
  live.drain(window);
  std::vector<std::string> handled;
  for (const module_call &call : live.f.calls())
    if (call.kind == 'm') handled.emplace_back(call.text.c_str(), call.text.size());
  EXPECT_EQ(handled, (std::vector<std::string>{"a\nb \xe2\x9c\x93 \xf0\x9d\x84\x9e", "last"}));

  editor_host_destroy(host);
  live.expect_page_closed(window);
  EXPECT_EQ(live.open_pages(), 0u);
}

TEST(live_bridge, a_browser_whose_page_side_cannot_be_reached_does_not_start) {
  live_fixture live;
  ASSERT_TRUE(live.connected());
  char port[16];
  GetEnvironmentVariableA(standin_live_variable, port, sizeof port);
  // A port nobody listens on: one just given back.
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length), 0);
  closesocket(probe);
  SetEnvironmentVariableA(standin_live_variable, std::to_string(ntohs(address.sin_port)).c_str());

  const size_t windows = editor_fixture::editor_windows();
  EXPECT_EQ(live.f.create(), nullptr);
  SetEnvironmentVariableA(standin_live_variable, port);
  bool failed = false;
  for (const std::string &record : live.f.all_records()) failed |= record == "live connect failed";
  EXPECT_TRUE(failed);
  EXPECT_EQ(editor_fixture::editor_windows(), windows);
  EXPECT_EQ(live.f.temp_entries(), std::vector<std::string>{});
  EXPECT_EQ(live.f.probe.live_objects, 0);
  EXPECT_EQ(live.open_pages(), 0u);
}

}  // namespace
