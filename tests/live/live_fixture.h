// The live editor tests' side of the bridge (live_bridge.mjs): real bundles
// copied into a folder of the test's own with the stand-in runtime beside
// their modules, a temporary APPDATA, and the control connection through
// which the test drives the real page with mouse and keyboard and reads back
// what it shows.
#pragma once

// Before windows.h, which editor_fixture.h brings.
#include <winsock2.h>

#include "editor_fixture.h"

#include <string>
#include <vector>

// What a page gesture did: the messages the page had posted in all when it
// was over, and the value the page showed at each step.
struct live_gesture {
  size_t posted = 0;
  std::vector<float> shown;
};

class live_fixture {
 public:
  live_fixture();
  ~live_fixture();

  editor_fixture f;
  std::string appdata;  // this test's APPDATA, empty at first
  bool connected() const { return control != INVALID_SOCKET; }

  // A copy of the built bundle with the stand-in runtime beside its module;
  // answers the module file's path.
  std::string copy_vst3_bundle(const std::string &name = "quenvar-skarrow.vst3");
  std::string copy_lv2_bundle(const std::string &name = "quenvar-skarrow.lv2");

  // One command to the bridge; the reply's items after "ok", or a failure
  // of the test with the bridge's reason.
  std::vector<std::string> call(const std::vector<std::string> &command);

  // The page of an editor window has loaded and taken in everything the
  // native side has posted to it so far.
  void settle(HWND window);
  // The host thread has run everything the page posted (its messages, in
  // all, so far: a gesture's count).
  void wait_received(HWND window, size_t posted);
  // Everything the page has posted so far has been handled; answers how
  // many messages that is.
  size_t drain(HWND window);
  // Both sides have handled everything the other sent, replies to replies
  // included.
  void quiesce(HWND window);

  live_gesture drag(HWND window, int knob, int dy, int steps, bool release = true);
  // Goes on with a drag that was not released; shown holds the values after
  // each step only.
  live_gesture move(HWND window, int dy, int steps, bool release = true);
  live_gesture key(HWND window, int knob, const char *key);
  live_gesture wheel(HWND window, int knob, int dy);
  live_gesture double_click(HWND window, int knob);
  void click(HWND window, const char *selector);
  std::string eval(HWND window, const std::string &expression);
  // aria-valuenow of the five knobs and 1 or 0 for the bypass switch.
  std::vector<float> shown(HWND window);
  std::vector<std::string> readouts(HWND window);
  std::vector<std::string> problems(HWND window);
  // Saves the page as it looks now into the build tree; answers the file.
  std::string screenshot(HWND window, const char *name);
  // The bridge has closed the page of that window.
  void expect_page_closed(HWND window);
  size_t open_pages();

  static std::string id(HWND window);
  static std::string read_file(const std::string &path, bool *exists = nullptr);
  static void write_file(const std::string &path, const std::string &bytes);

 private:
  SOCKET control = INVALID_SOCKET;
  std::string pending;
  size_t received(HWND window) const;
};
