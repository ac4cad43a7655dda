// Runs beside a stand-in rundll32 (the program folder comes first when a
// command line is resolved), which records the command line it was given.
#include "editor_fixture.h"
#include "test_file_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The navigation and new-window answers among a window's records; the
// editor's own sizing may be recorded beside them at any moment.
std::vector<std::string> link_outcomes(const std::vector<std::string> &records) {
  std::vector<std::string> outcomes;
  for (const std::string &r : records)
    if (r.rfind("NavigationStarting ", 0) == 0 || r.rfind("NewWindowRequested ", 0) == 0)
      outcomes.push_back(r);
  return outcomes;
}

TEST(editor_links, only_web_and_mail_links_open_outside_and_files_stay_inside) {
  editor_fixture f;
  std::string log = f.folder + "\\rundll32.log";
  SetEnvironmentVariableA("SKARROW_RUNDLL32_LOG", log.c_str());
  editor_host *host = f.create();
  ASSERT_NE(host, nullptr);
  HWND window = host->editor_window;

  const std::string handler = "rundll32 url.dll,FileProtocolHandler ";
  struct link_case {
    bool new_window;
    std::wstring uri;
    bool opens;  // started with the URI unchanged; otherwise nothing starts
  } cases[] = {
      {false, L"https://example.com/a?b=1&c=%22d%22#e", true},
      {false, L"HTTP://example.org/", true},
      {false, L"mailto:someone@example.com?subject=Hi", true},
      {true, L"http://example.org/news?id=7", true},
      // Schemes that name whatever the machine registered, some of which run
      // code given in the address.
      {false, L"ms-msdt:/id PCWDiagnostic /skip force", false},
      {false, L"search-ms:query=x&crumb=location:\\\\server\\share", false},
      {true, L"ms-officecmd:{\"id\":3}", false},
      {false, L"javascript:alert(1)", false},
      {false, L"FILE:///C:/page/index.html", false},
      {true, L"File:///C:/x", false},
      {false, L"fil", false},
      {false, L"", false},
      // Web addresses that could end or split the quoted argument, or carry
      // a control character.
      {false, L"https://example.com/a b", false},
      {false, L"https://example.com/\" & calc", false},
      {true, L"https://example.com/\"", false},
      {false, L"https://example.com/a\tb", false},
      {false, L"https://example.com/a\x01", false},
      {false, L"https://example.com/a\x7f", false},
      {false, L"https://example.com/a\x85", false},
      {false, std::wstring(L"https://example.com/a") + wchar_t(0xd800), false},  // not even UTF-16
  };
  for (const link_case &c : cases) {
    SCOPED_TRACE(utf8_of(c.uri.c_str()));
    DeleteFileA(log.c_str());
    f.clear_records();
    ASSERT_TRUE(c.new_window ? f.probe.inject_new_window(window, c.uri.c_str())
                             : f.probe.inject_navigation(window, c.uri.c_str()));
    // The editor thread waits for the started program before it answers.
    ASSERT_TRUE(f.pump_until([&] { return !link_outcomes(f.records(window)).empty(); }));
    EXPECT_EQ(link_outcomes(f.records(window)),
              std::vector<std::string>{c.new_window ? "NewWindowRequested 0x00000000 handled 1"
                                                    : "NavigationStarting 0x00000000 cancel 1"});
    if (c.opens)
      EXPECT_EQ(test_file_lines(log),
                std::vector<std::string>{handler + "\"" + utf8_of(c.uri.c_str()) + "\""});
    else
      EXPECT_TRUE(test_file_lines(log).empty());
  }
  // The page's own files load inside; a new window for one is the runtime's.
  for (bool new_window : {false, true}) {
    DeleteFileA(log.c_str());
    f.clear_records();
    const wchar_t *uri = new_window ? L"file:///C:/page/help.html" : L"file:///C:/page/index.html";
    ASSERT_TRUE(new_window ? f.probe.inject_new_window(window, uri) : f.probe.inject_navigation(window, uri));
    ASSERT_TRUE(f.pump_until([&] { return !link_outcomes(f.records(window)).empty(); }));
    EXPECT_EQ(link_outcomes(f.records(window)),
              std::vector<std::string>{new_window ? "NewWindowRequested 0x00000000 handled 0"
                                                  : "NavigationStarting 0x00000000 cancel 0"});
    EXPECT_TRUE(test_file_lines(log).empty());
  }
  // Arguments without an address: the runtime's code comes back, nothing starts.
  f.probe.fail[standin_fail_get_uri] = E_FAIL;
  for (bool new_window : {false, true}) {
    DeleteFileA(log.c_str());
    f.clear_records();
    const wchar_t *uri = L"https://example.com/";
    ASSERT_TRUE(new_window ? f.probe.inject_new_window(window, uri) : f.probe.inject_navigation(window, uri));
    ASSERT_TRUE(f.pump_until([&] { return !link_outcomes(f.records(window)).empty(); }));
    EXPECT_EQ(link_outcomes(f.records(window)),
              std::vector<std::string>{new_window ? "NewWindowRequested 0x80004005 handled 0"
                                                  : "NavigationStarting 0x80004005 cancel 0"});
    EXPECT_TRUE(test_file_lines(log).empty());
  }
  f.probe.fail[standin_fail_get_uri] = S_OK;

  // The page is still shown and still answers.
  f.clear_records();
  f.page_says(host, "g");
  EXPECT_EQ(f.posts(window).size(), 6u);
  editor_host_destroy(host);
}

}  // namespace
