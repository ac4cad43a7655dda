// Live mode of the stand-in runtime: with SKARROW_STANDIN_LIVE set to a port
// on the loopback address, each browser hands its page side to the test's
// bridge there (a real browser showing the page the editor navigates to).
// Messages cross in both directions unchanged, one line each (standin_line.h).
#pragma once

#include <windows.h>

#include <cstddef>

inline constexpr char standin_live_variable[] = "SKARROW_STANDIN_LIVE";

struct standin_live;

// [any thread]
bool standin_live_wanted();
// [editor thread] Connects the browser created in window; null when the
// bridge cannot be reached. Page messages arrive as injected web messages
// for that window, from the link's own reader thread.
standin_live *standin_live_open(HWND window);
// [editor thread] What the editor asks of the browser.
void standin_live_navigate(standin_live *live, const wchar_t *uri);
void standin_live_bounds(standin_live *live, const RECT &bounds);
void standin_live_post(standin_live *live, const wchar_t *text);
// [editor thread] Ends the link and waits for its reader thread; live
// becomes null. Null does nothing.
void standin_live_close(standin_live *&live);
