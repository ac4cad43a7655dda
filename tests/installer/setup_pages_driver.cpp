// Walks the setup program's pages the way a user does: Next on every page,
// optionally leaving out one format on the components page, and Finish on
// the last page, whose texts it prints ("text: ..." lines) for the test to
// read. Exits with the setup program's exit code, or 90 when the pages did
// not go as expected.
//   setup_pages_driver SETUP.EXE [--leave-out INDEX]
// INDEX counts the components page's entries from 0 (VST 3, LV2, CLAP).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The control ids of NSIS's outer dialog: the Next/Install/Finish button.
constexpr int next_button_id = 1;
// A page waits for this long at most (Wine's first window takes a while).
constexpr DWORD page_timeout_ms = 60000;
constexpr DWORD poll_ms = 100;

struct window_search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK find_dialog(HWND window, LPARAM context) {
  auto *search = reinterpret_cast<window_search *>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char cls[32];
  if (process == search->process && IsWindowVisible(window) && GetClassNameA(window, cls, sizeof cls) &&
      std::strcmp(cls, "#32770") == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK collect(HWND window, LPARAM context) {
  auto *windows = reinterpret_cast<std::vector<HWND> *>(context);
  windows->push_back(window);
  return TRUE;
}

std::vector<HWND> descendants(HWND window) {
  std::vector<HWND> all;
  EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&all));
  return all;
}

// WM_GETTEXT is carried across processes by the system.
std::string text_of(HWND window) {
  wchar_t wide[4096] = {};
  SendMessageW(window, WM_GETTEXT, sizeof wide / sizeof wide[0], reinterpret_cast<LPARAM>(wide));
  char utf8[8192] = {};
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr);
  return utf8;
}

HWND child_of_class(HWND parent, const char *wanted) {
  for (HWND window : descendants(parent)) {
    char cls[64];
    if (GetClassNameA(window, cls, sizeof cls) && std::strcmp(cls, wanted) == 0 && IsWindowVisible(window))
      return window;
  }
  return nullptr;
}

// Unticks the INDEX-th entry of the components tree: selects it and types a
// space, as a keyboard user does. Tree item handles are plain
// values, so these messages work across processes.
bool leave_out(HWND tree, int index) {
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (int i = 0; i < index && item; ++i)
    item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  if (!item) return false;
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  SendMessageW(tree, WM_CHAR, VK_SPACE, 0);  // the tree toggles its selected entry on the space character
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: setup_pages_driver SETUP.EXE [--leave-out INDEX]\n");
    return 2;
  }
  int leave_out_index = argc >= 4 && std::strcmp(argv[2], "--leave-out") == 0 ? std::atoi(argv[3]) : -1;

  std::string command = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "cannot start %s: %lu\n", argv[1], GetLastError());
    return 90;
  }

  bool left_out = leave_out_index < 0, finished = false;
  std::string last_page;
  DWORD waited = 0;
  while (!finished && waited < page_timeout_ms) {
    if (WaitForSingleObject(process.hProcess, poll_ms) == WAIT_OBJECT_0) break;
    window_search search{process.dwProcessId, nullptr};
    EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&search));
    HWND next = search.found ? GetDlgItem(search.found, next_button_id) : nullptr;
    if (!next || !IsWindowEnabled(next) || !IsWindowVisible(next)) {
      waited += poll_ms;
      continue;
    }
    // Each page's texts, read once it is up; the page is known by them.
    std::string page;
    for (HWND window : descendants(search.found))
      if (IsWindowVisible(window)) page += text_of(window) + "\n";
    if (page != last_page) {
      last_page = page;
      waited = 0;
      Sleep(200);  // let the page finish drawing before it is answered
      continue;
    }
    if (HWND tree = child_of_class(search.found, "SysTreeView32"); tree && !left_out) {
      if (!leave_out(tree, leave_out_index)) {
        std::fprintf(stderr, "no entry %d on the components page\n", leave_out_index);
        TerminateProcess(process.hProcess, 1);
        return 90;
      }
      left_out = true;
      last_page.clear();
      continue;
    }
    if (text_of(next).find("Finish") != std::string::npos) {
      for (HWND window : descendants(search.found))
        if (IsWindowVisible(window))
          if (std::string text = text_of(window); !text.empty()) std::printf("text: %s\n", text.c_str());
      finished = true;
    }
    SendMessageW(search.found, WM_COMMAND, MAKEWPARAM(next_button_id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(next));
    last_page.clear();
    waited = 0;
  }
  if (WaitForSingleObject(process.hProcess, page_timeout_ms) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "the setup program did not end; last page:\n%s", last_page.c_str());
    TerminateProcess(process.hProcess, 1);
    return 90;
  }
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  if (!finished) {
    std::fprintf(stderr, "the setup program ended before its last page\n");
    return 90;
  }
  std::fflush(stdout);
  return static_cast<int>(code);
}
