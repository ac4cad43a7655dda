// Between the page's parameters and the host's ports, for the UIs of both
// platforms: parameter i on port i + 2, the bypass port in the enabled sense,
// values clamped to 0 .. the parameter's maximum.
#pragma once

#include <cstdint>

#include <lv2/ui/ui.h>

#include "editor_gestures.h"
#include "engine/parameters.h"

// Where the page's gestures go: the host's write function and controller, and
// its touch feature when it offered one. Each platform's UI record begins
// with one, so the record itself is the context of the editor's callbacks.
struct lv2_ui_host_ports {
  LV2UI_Write_Function write_function;
  LV2UI_Controller controller;  // handed back with every write
  uint8_t has_touch;            // the host offered LV2_UI__touch
  LV2UI_Touch touch;            // valid when has_touch is set
  editor_gestures grabs;        // ports grabbed for the page and not yet released, by parameter index
};

// [main thread] Fills the record from instantiate's arguments; a touch
// feature without data counts as none.
void lv2_ui_host_ports_init(lv2_ui_host_ports *ports, LV2UI_Write_Function write_function,
                            LV2UI_Controller controller, const LV2_Feature *const *features);

// [main thread] The editor's gesture callbacks; context is the UI record. A
// page gesture becomes host calls: grab (begin, with touch), the port write,
// release (end, with touch). Indices above 5 and values that are not numbers
// cause no call.
void lv2_ui_param_begin(void *context, uint32_t index, float value);
void lv2_ui_param_set(void *context, uint32_t index, float value);
void lv2_ui_param_end(void *context, uint32_t index, float value);

// [main thread] Releases every port the page grabbed and can no longer
// release: its editor closed (cleanup) or its editor process gone.
void lv2_ui_release_grabs(lv2_ui_host_ports *ports);

// [main thread] A control port's value as the page's parameter index and
// value; false for other ports, a null buffer or a value that is not a number.
bool lv2_ui_port_to_page(uint32_t port, const void *buffer, uint32_t *index, float *value);

// [main thread] Shows the page the ports' defaults (the Turtle's lv2:default,
// in the page's sense) right after the editor opens, so a "g" from the page
// before the host's first port events is answered with them rather than
// zeros: a host may send no event for a port left at its default. The host's
// port events then replace them.
template <typename editor_type>
void lv2_ui_show_defaults(editor_type *editor, void (*set_parameter)(editor_type *, uint32_t, float)) {
  for (int index = 0; index < parameter_count; ++index)
    set_parameter(editor, uint32_t(index), float(parameter_table[index].default_value));
}
