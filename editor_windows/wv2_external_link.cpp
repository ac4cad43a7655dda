#include "wv2_external_link.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <iterator>

#include "editor_link.h"
#include "editor_text.h"

void open_external_link(const wchar_t *uri) {
  // The rule is the one the Linux editor applies, on the same UTF-8; an
  // address that is not even valid UTF-16 opens nothing.
  char *utf8 = editor_text_to_utf8(uri);
  const bool may_open = utf8 && editor_link_may_open(utf8);
  free(utf8);
  if (!may_open) return;
  static const wchar_t command[] = L"rundll32 url.dll,FileProtocolHandler \"";
  // The command with its terminator's place, the URI and the closing quote.
  size_t chars = wcslen(uri) + std::size(command) + 1;
  auto *line = static_cast<wchar_t *>(malloc(chars * sizeof(wchar_t)));
  if (!line) return;
  _snwprintf(line, chars, L"%ls%ls\"", command, uri);
  line[chars - 1] = 0;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  free(line);
}
