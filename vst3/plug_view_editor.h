// The plug view's editor: each platform's half of the view, which
// plug_view.cpp calls. On Windows (plug_view_windows.cpp) the web editor host
// in the host's HWND, idled by a timer on the editor window; on Linux
// (plug_view_linux.cpp) the skarrow-editor program embedded in the host's X11
// window, its socket served by the host's run loop.
#pragma once

#include "abi_plug_view.h"

struct plug_view;

// [main thread] Whether the view embeds into this platform type: "HWND" on
// Windows, "X11EmbedWindowID" on Linux.
bool plug_view_editor_supports(FIDString type);
// [main thread] Starts the editor in the window parent; kResultFalse when it
// cannot start (nothing is left behind then).
tresult plug_view_editor_open(plug_view *view, void *parent);
// [main thread] Whether the editor is open.
bool plug_view_editor_is_open(const plug_view *view);
// [main thread] Ends the editor; the view is detached afterwards.
void plug_view_editor_close(plug_view *view);
// [main thread] The editor's size, or the editor's first size when none is open.
void plug_view_editor_size(plug_view *view, ViewRect *size);
// [main thread] The host's new size for the open editor.
void plug_view_editor_resize(plug_view *view, const ViewRect *size);
// [main thread] A value for the page, while the editor is open.
void plug_view_editor_send(plug_view *view, int index, float value);
