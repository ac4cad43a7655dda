// The plug view's editor on Linux: the page in the editor process, embedded
// in the host's X11 window, its socket served by the host's run loop.
#pragma once

#include "abi_plug_view.h"

struct plug_view;

// [main thread] Whether the view embeds into this platform type.
bool plug_view_linux_supports(FIDString type);
// [main thread] Starts the editor in the X11 window parent through the run
// loop of the view's frame; kResultFalse when either cannot be had.
tresult plug_view_linux_open(plug_view *view, void *parent);
// [main thread] Ends the editor; the view is detached afterwards.
void plug_view_linux_close(plug_view *view);
// [main thread] The size the host last gave (the editor follows its parent).
void plug_view_linux_size(plug_view *view, ViewRect *size);
void plug_view_linux_resize(plug_view *view, const ViewRect *size);
// [main thread] A value for the page, while the editor runs.
void plug_view_linux_send(plug_view *view, int index, float value);
