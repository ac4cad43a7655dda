// What each platform's UI gives the one UI descriptor (ui_descriptor.cpp):
// the Windows UI shows the editor in the host's window on an editor thread,
// the Linux one in an editor process embedded in the host's X11 window.
#pragma once

#include <cstdint>

#include <lv2/ui/ui.h>

// [main thread] The page shows the ports' defaults, then the values of the
// host's port events.
LV2UI_Handle lv2_ui_instantiate(const LV2UI_Descriptor *descriptor, const char *plugin_uri,
                                const char *bundle_path, LV2UI_Write_Function write_function,
                                LV2UI_Controller controller, LV2UI_Widget *widget,
                                const LV2_Feature *const *features);
// [main thread] Closes the editor.
void lv2_ui_cleanup(LV2UI_Handle handle);
// [main thread] A control port's value for the page; other ports are ignored.
void lv2_ui_port_event(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t protocol,
                       const void *buffer);
// [main thread] The host's idle call: 0 while the editor lives, 1 asks the
// host to close the UI.
int lv2_ui_idle(LV2UI_Handle handle);
