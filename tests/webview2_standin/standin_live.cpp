// Before windows.h, which the other headers bring.
#include <winsock2.h>

#include "standin_live.h"

#include "standin_line.h"
#include "standin_runtime.h"

#include <cstdlib>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

// Holds one link per browser: the loopback socket to the bridge, the thread that reads it, and the
// window the browser was created in. Records and injected page messages are routed by that window.
struct standin_live {
  SOCKET socket = INVALID_SOCKET;
  HANDLE reader = nullptr;
  HWND window = nullptr;
};

namespace {

// send may write only part of the buffer, so the loop runs until every byte is out. A return of
// zero or an error ends the loop with false.
bool send_line(standin_live *live, const std::string &line) {
  size_t sent = 0;
  while (sent < line.size()) {
    int n = send(live->socket, line.data() + sent, static_cast<int>(line.size() - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Builds the line ["kind",text,...]. kind is copied without escaping, so it must be plain ASCII
// with no quote or backslash. For example, bounds of 800 by 600 send ["bounds","800","600"]. A
// failed send is only recorded.
void send_items(standin_live *live, const char *kind, const std::vector<std::wstring> &texts) {
  std::string line = "[\"";
  line += kind;
  line += '"';
  for (const std::wstring &text : texts) {
    line += ',';
    standin_line_append(line, text.data(), text.size());
  }
  line += "]\n";
  if (!send_line(live, line)) standin_record(live->window, "live send failed %s", kind);
}

// What the page posted: a string, or any other value as its JSON.
void take_line(standin_live *live, const std::string &line) {
  // Only two-item lines are accepted. "message" injects the text as a string, and "json" injects
  // it as the JSON of some other value. Anything else is recorded and dropped.
  std::vector<std::wstring> items;
  if (!standin_line_read(line, items) || items.size() != 2 ||
      (items[0] != L"message" && items[0] != L"json")) {
    standin_record(live->window, "live bad line");
    return;
  }
  if (!standin_inject_message(live->window, items[1].data(), items[1].size(), items[0] == L"message"))
    standin_record(live->window, "live message dropped");
}

// Runs on its own thread until recv returns zero or an error; the shutdown in standin_live_close
// causes that. A line may span several recv calls, so bytes collect in pending. Each complete line
// is handled without its newline, and a trailing partial line waits for more data.
DWORD WINAPI read_lines(void *parameter) {
  auto *live = static_cast<standin_live *>(parameter);
  std::string pending;
  char buffer[4096];
  for (;;) {
    int n = recv(live->socket, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
      take_line(live, pending.substr(0, end));
  }
  return 0;
}

// Wine gives the Unix path of a Windows one, so the bridge can load the file.
std::wstring unix_path_of(const wchar_t *path) {
  using unix_name_fn = char *(*)(const wchar_t *);
  auto unix_name = reinterpret_cast<unix_name_fn>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  // When the export is absent, for example outside Wine, or the path is null, the bridge receives
  // an empty path.
  if (!unix_name || !path) return L"";
  char *name = unix_name(path);
  if (!name) return L"";
  int chars = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
  // The count from MultiByteToWideChar includes the terminator, so the string is sized one unit
  // shorter.
  std::wstring out(static_cast<size_t>(chars > 1 ? chars - 1 : 0), L'\0');
  if (chars > 1) MultiByteToWideChar(CP_UTF8, 0, name, -1, out.data(), chars);
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

}  // namespace

bool standin_live_wanted() { return GetEnvironmentVariableA(standin_live_variable, nullptr, 0) > 0; }

standin_live *standin_live_open(HWND window) {
  char port[16];
  DWORD chars = GetEnvironmentVariableA(standin_live_variable, port, sizeof port);
  // A missing variable gives null. So does a value of 16 characters or more, because
  // GetEnvironmentVariableA then returns the size it needs.
  if (!chars || chars >= sizeof port) return nullptr;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data)) return nullptr;
  auto *live = new (std::nothrow) standin_live;
  if (!live) {
    WSACleanup();
    return nullptr;
  }
  live->window = window;
  live->socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(strtoul(port, nullptr, 10)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  BOOL no_delay = TRUE;
  // Every failure after WSAStartup frees live and calls WSACleanup, which balances the startup.
  if (live->socket == INVALID_SOCKET ||
      connect(live->socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      setsockopt(live->socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&no_delay),
                 sizeof no_delay)) {
    standin_record(window, "live connect failed");
    if (live->socket != INVALID_SOCKET) closesocket(live->socket);
    delete live;
    WSACleanup();
    return nullptr;
  }
  wchar_t id[32];
  // The window handle, written in decimal, names this browser to the bridge. It goes out as the
  // first line, before the reader thread starts.
  _snwprintf(id, 32, L"%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
  id[31] = 0;
  send_items(live, "browser", {id});
  live->reader = CreateThread(nullptr, 0, read_lines, live, 0, nullptr);
  if (!live->reader) {
    closesocket(live->socket);
    delete live;
    WSACleanup();
    return nullptr;
  }
  standin_record(window, "live connected");
  return live;
}

void standin_live_navigate(standin_live *live, const wchar_t *uri) {
  // Sends the URI together with its Unix path. The path is empty when no Unix name is available.
  send_items(live, "navigate", {uri ? uri : L"", unix_path_of(uri)});
}

void standin_live_bounds(standin_live *live, const RECT &bounds) {
  send_items(live, "bounds",
             {std::to_wstring(bounds.right - bounds.left), std::to_wstring(bounds.bottom - bounds.top)});
}

void standin_live_post(standin_live *live, const wchar_t *text) { send_items(live, "post", {text}); }

void standin_live_close(standin_live *&live) {
  if (!live) return;
  // The bridge sees the end of the stream and closes the page; the reader
  // sees it too and ends.
  shutdown(live->socket, SD_BOTH);
  // Waiting for the reader before closesocket and delete keeps that thread from touching the
  // socket or live after they are freed.
  WaitForSingleObject(live->reader, INFINITE);
  CloseHandle(live->reader);
  closesocket(live->socket);
  standin_record(live->window, "live closed");
  delete live;
  live = nullptr;
  WSACleanup();
}
