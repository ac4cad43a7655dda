#include "ui_ports.h"

#include <cmath>
#include <cstring>

#include "engine/parameters.h"
#include "ports.h"

namespace {

// Parameter index i lives on port i + lv2_port_first_control. The bypass
// port is in the enabled sense, the page's bypass in the bypassed sense.
constexpr uint32_t first_port = lv2_port_first_control;
constexpr uint32_t enabled_port = lv2_port_enabled;
static_assert(enabled_port == first_port + parameter_count - 1, "bypass is the last control port");

// The same rule both ways: above 0 is 0, anything else 1.
float flip_sense(float value) { return value > 0.0f ? 0.0f : 1.0f; }

float clamp(int index, float value) {
  const float max = float(parameter_table[index].max);
  if (value < 0.0f) return 0.0f;
  return value > max ? max : value;
}

}  // namespace

void lv2_ui_gesture(LV2UI_Write_Function write_function, LV2UI_Controller controller, const LV2UI_Touch* touch,
                    lv2_ui_gesture_kind kind, uint32_t index, float value) {
  // A value that is not a number is dropped rather than written to the port.
  if (index >= uint32_t(parameter_count) || std::isnan(value)) return;
  const uint32_t port = first_port + index;
  if (port == enabled_port) value = flip_sense(value);
  value = clamp(int(index), value);
  if (kind == lv2_ui_gesture_begin && touch) touch->touch(touch->handle, port, true);
  write_function(controller, port, sizeof value, 0, &value);
  if (kind == lv2_ui_gesture_end && touch) touch->touch(touch->handle, port, false);
}

bool lv2_ui_port_to_page(uint32_t port, const void* buffer, uint32_t* index, float* value) {
  if (port < first_port || port > enabled_port || !buffer) return false;
  float v;
  std::memcpy(&v, buffer, sizeof v);
  if (std::isnan(v)) return false;
  const int i = int(port - first_port);
  if (port == enabled_port) v = flip_sense(v);
  *index = uint32_t(i);
  *value = clamp(i, v);
  return true;
}
