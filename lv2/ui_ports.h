// Between the page's parameters and the host's ports, for the UIs of both
// platforms: parameter i on port i + 2, the bypass port in the enabled sense,
// values clamped to 0 .. the parameter's maximum.
#pragma once

#include <cstdint>

#include <lv2/ui/ui.h>

enum lv2_ui_gesture_kind { lv2_ui_gesture_begin, lv2_ui_gesture_set, lv2_ui_gesture_end };

// [main thread] A page gesture as host calls: grab (begin, with touch), the
// port write, release (end, with touch). touch null: the host offered none.
// Indices above 5 and values that are not numbers cause no call.
void lv2_ui_gesture(LV2UI_Write_Function write_function, LV2UI_Controller controller, const LV2UI_Touch* touch,
                    lv2_ui_gesture_kind kind, uint32_t index, float value);

// [main thread] A control port's value as the page's parameter index and
// value; false for other ports, a null buffer or a value that is not a number.
bool lv2_ui_port_to_page(uint32_t port, const void* buffer, uint32_t* index, float* value);
