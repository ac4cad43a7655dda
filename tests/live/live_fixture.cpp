#include "live_fixture.h"

#include "module_loader.h"

#include "standin_line.h"
#include "standin_live.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#if !defined(SKARROW_VST3_BUNDLE) || !defined(SKARROW_LV2_BUNDLE) || !defined(STANDIN_LOADER)
#error "the build names the bundles and the stand-in runtime"
#endif

namespace {

// Mirrors a folder recursively. An already existing target folder is reused and files are
// overwritten (FALSE). An ASSERT here returns only from this level, so the caller's loop goes on.
void copy_tree(const std::string &from, const std::string &to) {
  CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((from + "\\*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE) << from;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      copy_tree(from + "\\" + name, to + "\\" + name);
    else
      ASSERT_TRUE(CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE)) << name;
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// A bool adds 1 or 0: rfind(prefix, 0) == 0 means the line starts with prefix. For example,
// {"WebMessageReceived a", "x"} with prefix "WebMessageReceived " counts 1.
size_t count_of(const std::vector<std::string> &lines, const char *prefix) {
  size_t count = 0;
  for (const std::string &line : lines) count += line.rfind(prefix, 0) == 0;
  return count;
}

}  // namespace

live_fixture::live_fixture() {
  // APPDATA is redirected before the connection is tried, so even an unconnected fixture never
  // touches the real one.
  appdata = f.folder + "\\appdata";
  CreateDirectoryA(appdata.c_str(), nullptr);
  SetEnvironmentVariableA("APPDATA", appdata.c_str());

  char port[16];
  DWORD chars = GetEnvironmentVariableA(standin_live_variable, port, sizeof port);
  WSADATA data;
  // GetEnvironmentVariableA returns 0 when the variable is absent and the needed size when it is
  // too long for the buffer. Both cases, and a failed WSAStartup, leave control invalid so
  // connected() is false.
  if (!chars || chars >= sizeof port || WSAStartup(MAKEWORD(2, 2), &data)) return;
  control = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // A port text that is not a number parses as 0, and the connect below then fails.
  address.sin_port = htons(static_cast<u_short>(strtoul(port, nullptr, 10)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (control != INVALID_SOCKET &&
      connect(control, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
    // This first line names the connection as the control one. No reply is read for it.
    std::string hello = standin_line_of({"control"});
    send(control, hello.data(), static_cast<int>(hello.size()), 0);
    return;
  }
  if (control != INVALID_SOCKET) closesocket(control);
  control = INVALID_SOCKET;
}

live_fixture::~live_fixture() {
  // WSACleanup is paired only with a connection that succeeded.
  if (control != INVALID_SOCKET) {
    closesocket(control);
    WSACleanup();
  }
}

std::string live_fixture::copy_vst3_bundle(const std::string &name) {
  std::string bundle = f.folder + "\\" + name;
  copy_tree(native_path(SKARROW_VST3_BUNDLE), bundle);
  std::string binary_dir = bundle + "\\Contents\\x86_64-win";
  EXPECT_TRUE(
      CopyFileA(native_path(STANDIN_LOADER).c_str(), (binary_dir + "\\WebView2Loader.dll").c_str(), FALSE));
  return binary_dir + "\\quenvar-skarrow.vst3";
}

std::string live_fixture::copy_lv2_bundle(const std::string &name) {
  std::string bundle = f.folder + "\\" + name;
  copy_tree(native_path(SKARROW_LV2_BUNDLE), bundle);
  EXPECT_TRUE(
      CopyFileA(native_path(STANDIN_LOADER).c_str(), (bundle + "\\WebView2Loader.dll").c_str(), FALSE));
  return bundle + "\\quenvar-skarrow.dll";
}

std::vector<std::string> live_fixture::call(const std::vector<std::string> &command) {
  std::vector<std::string> none;
  // Without a connection every command fails the test and answers nothing.
  if (control == INVALID_SOCKET) {
    ADD_FAILURE() << "no bridge: run through live_bridge.mjs";
    return none;
  }
  std::string line = standin_line_of(command);
  if (send(control, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size())) {
    ADD_FAILURE() << "bridge gone";
    return none;
  }
  size_t end;
  // A reply may arrive over several recv calls, or together with the start of the next one.
  // Reading goes on until pending holds a whole line.
  while ((end = pending.find('\n')) == std::string::npos) {
    char buffer[4096];
    int n = recv(control, buffer, sizeof buffer, 0);
    if (n <= 0) {
      ADD_FAILURE() << "bridge gone";
      return none;
    }
    pending.append(buffer, static_cast<size_t>(n));
  }
  std::vector<std::wstring> items;
  // The line is parsed before it is erased. Erasing end + 1 bytes also drops its newline.
  bool read = standin_line_read(pending.substr(0, end), items);
  pending.erase(0, end + 1);
  std::vector<std::string> reply;
  for (const std::wstring &item : items) reply.push_back(standin_line_utf8(item));
  // The second item is the bridge's reason. For example, a reply {"fail", "no page"} to eval
  // reports "bridge: eval: no page".
  if (!read || reply.empty() || reply[0] != "ok") {
    ADD_FAILURE() << "bridge: " << command[0] << ": " << (reply.size() > 1 ? reply[1] : "bad reply");
    return none;
  }
  reply.erase(reply.begin());
  return reply;
}

// The handle's numeric value in decimal is the name the bridge knows the page by.
std::string live_fixture::id(HWND window) {
  return std::to_string(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
}

void live_fixture::settle(HWND window) {
  // "ready" comes first. The native post count then tells the bridge how many posts the page must
  // have taken in.
  call({"ready", id(window)});
  call({"settle", id(window), std::to_string(f.posts(window).size())});
}

size_t live_fixture::received(HWND window) const {
  return count_of(f.records(window), "WebMessageReceived ");
}

void live_fixture::wait_received(HWND window, size_t posted) {
  // pump_until gives false when it gives up. The message shows how far the page's messages got.
  EXPECT_TRUE(editor_fixture::pump_until([&] { return received(window) >= posted; }))
      << received(window) << " of " << posted << " page messages arrived";
}

size_t live_fixture::drain(HWND window) {
  std::vector<std::string> reply = call({"posted", id(window)});
  // A failed call answers 0 without waiting.
  if (reply.empty()) return 0;
  size_t posted = std::stoul(reply[0]);
  wait_received(window, posted);
  return posted;
}

void live_fixture::quiesce(HWND window) {
  // SIZE_MAX ensures the first round never returns. For example, round 1 reports 3 posted, round 2
  // reports 3 again and the native post count did not move, so it stops. Otherwise it stops after
  // at most 50 rounds.
  size_t page_posts = SIZE_MAX;
  for (int round = 0; round < 50; ++round) {
    size_t native_posts = f.posts(window).size();
    settle(window);
    size_t posted = drain(window);
    if (posted == page_posts && f.posts(window).size() == native_posts) return;
    page_posts = posted;
  }
  ADD_FAILURE() << "page and native side kept talking";
}

namespace {

// The first item is the page's total post count. The rest are the values shown at each step, and
// strtof makes a non-number 0. std::stoul throws on a non-numeric count.
live_gesture gesture_of(const std::vector<std::string> &reply) {
  live_gesture gesture;
  if (reply.empty()) return gesture;
  gesture.posted = std::stoul(reply[0]);
  for (size_t i = 1; i < reply.size(); ++i) gesture.shown.push_back(strtof(reply[i].c_str(), nullptr));
  return gesture;
}

}  // namespace

live_gesture live_fixture::drag(HWND window, int knob, int dy, int steps, bool release) {
  live_gesture gesture = gesture_of(call({"drag", id(window), std::to_string(knob), std::to_string(dy),
                                          std::to_string(steps), release ? "1" : "0"}));
  // Waiting for every reported message before returning lets the caller check host-side effects at
  // once.
  wait_received(window, gesture.posted);
  return gesture;
}

live_gesture live_fixture::move(HWND window, int dy, int steps, bool release) {
  live_gesture gesture =
      gesture_of(call({"move", id(window), std::to_string(dy), std::to_string(steps), release ? "1" : "0"}));
  wait_received(window, gesture.posted);
  return gesture;
}

live_gesture live_fixture::key(HWND window, int knob, const char *key) {
  live_gesture gesture = gesture_of(call({"key", id(window), std::to_string(knob), key}));
  wait_received(window, gesture.posted);
  return gesture;
}

live_gesture live_fixture::wheel(HWND window, int knob, int dy) {
  live_gesture gesture = gesture_of(call({"wheel", id(window), std::to_string(knob), std::to_string(dy)}));
  wait_received(window, gesture.posted);
  return gesture;
}

live_gesture live_fixture::double_click(HWND window, int knob) {
  live_gesture gesture = gesture_of(call({"dblclick", id(window), std::to_string(knob)}));
  wait_received(window, gesture.posted);
  return gesture;
}

void live_fixture::click(HWND window, const char *selector) {
  std::vector<std::string> reply = call({"click", id(window), selector});
  // The click's reply carries only the post count. Nothing is waited for when it failed.
  if (!reply.empty()) wait_received(window, std::stoul(reply[0]));
}

std::string live_fixture::eval(HWND window, const std::string &expression) {
  std::vector<std::string> reply = call({"eval", id(window), expression});
  // A failed call and an expression that yields empty text both answer "".
  return reply.empty() ? std::string() : reply[0];
}

std::vector<float> live_fixture::shown(HWND window) {
  std::string text = eval(window,
                          "[...document.querySelectorAll('.knob [role=slider]')].map((d) => "
                          "d.getAttribute('aria-valuenow')).concat(document.getElementById('bypass')"
                          ".getAttribute('aria-checked') === 'true' ? 1 : 0).join(' ')");
  std::vector<float> values;
  // strtof skips leading spaces and stops at the first non-number. For example, "50 50 50 100 100
  // 0" gives six floats.
  for (const char *at = text.c_str(); *at;) {
    char *end;
    float value = strtof(at, &end);
    if (end == at) break;
    values.push_back(value);
    at = end;
  }
  return values;
}

std::vector<std::string> live_fixture::readouts(HWND window) {
  std::string text =
      eval(window, "[...document.querySelectorAll('.knob .readout')].map((r) => r.textContent).join('|')");
  std::vector<std::string> out;
  size_t start = 0;
  // The last piece is always pushed, so "" gives {""} and "a|b" gives {"a", "b"}.
  for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
    out.push_back(text.substr(start, bar - start));
  out.push_back(text.substr(start));
  return out;
}

std::vector<std::string> live_fixture::problems(HWND window) { return call({"problems", id(window)}); }

std::string live_fixture::screenshot(HWND window, const char *name) {
  std::vector<std::string> reply = call({"screenshot", id(window), name});
  return reply.empty() ? std::string() : reply[0];
}

void live_fixture::expect_page_closed(HWND window) { call({"closed", id(window)}); }

size_t live_fixture::open_pages() {
  std::vector<std::string> reply = call({"pages"});
  return reply.empty() ? 0 : std::stoul(reply[0]);
}

std::string live_fixture::read_file(const std::string &path, bool *exists) {
  std::string bytes;
  FILE *file = fopen(path.c_str(), "rb");
  // exists may be null. A missing file answers empty bytes and sets *exists false.
  if (exists) *exists = file != nullptr;
  if (!file) return bytes;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  fclose(file);
  return bytes;
}

void live_fixture::write_file(const std::string &path, const std::string &bytes) {
  // "wb" truncates, so empty bytes leave an empty file.
  FILE *file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}
