// The instance's editor: the web page embedded in the host's window, "win32"
// through the editor host as the VST 3 view uses it, "x11" through the
// skarrow-editor process as the Linux views use it. The gui extension
// (gui.cpp) drives it; each platform gives the functions below.
#pragma once

#include <cstdint>

#include "abi_gui.h"

struct clap_instance;
struct clap_editor;

// The window api this platform's editor embeds into.
extern const char clap_editor_api[];

// [main-thread] Whether the host offers what the editor needs (on Linux its
// descriptor and timer support).
bool clap_editor_host_can(const clap_instance *s);

// [main-thread] The editor in the host's window at width by height, or null
// (nothing left behind). Page gestures reach clap_gui_param_begin/set/end.
clap_editor *clap_editor_open(clap_instance *s, const clap_window *parent, uint32_t width, uint32_t height);
// [main-thread] Closes the editor and frees it.
void clap_editor_close(clap_editor *e);
// [main-thread]
void clap_editor_resize(clap_editor *e, uint32_t width, uint32_t height);
// [main-thread] A value for the page.
void clap_editor_send(clap_editor *e, int index, float value);

// [main-thread] The page's gestures, as both editors call them (context: the instance).
void clap_gui_param_begin(void *context, uint32_t index, float value);
void clap_gui_param_set(void *context, uint32_t index, float value);
void clap_gui_param_end(void *context, uint32_t index, float value);

// [main-thread] Values for an open editor: six after a load, or the host
// values process and flush noted.
void clap_gui_show_values(clap_instance *s, const float values[]);
void clap_gui_show_host_values(clap_instance *s);

// The extensions of the editor.
extern const clap_plugin_gui clap_gui_extension;
extern const struct clap_plugin_timer_support clap_timer_support_extension;
extern const struct clap_plugin_posix_fd_support clap_posix_fd_support_extension;
