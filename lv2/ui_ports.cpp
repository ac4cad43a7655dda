/*
 * Carries values between the page's parameters and the host's control ports. The three gesture
 * callbacks share one path through gesture(), which checks the index and value, maps the index to
 * its port, flips the bypass sense, clamps, and wraps the port write in a touch grab and release
 * when the host offered touch. The grabs kept in the record let lv2_ui_release_grabs release ports
 * whose end never came. lv2_ui_port_to_page runs the same mapping the other way for the host's
 * port events.
 */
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
// The control ports form one range, first_port through enabled_port, with exactly parameter_count
// ports, so the range check in lv2_ui_port_to_page agrees with the index check in gesture.
static_assert(enabled_port == first_port + parameter_count - 1, "bypass is the last control port");

// The same rule both ways: above 0 is 0, anything else 1.
float flip_sense(float value) { return value > 0.0f ? 0.0f : 1.0f; }

// The lower bound is always 0 and the upper bound is the table's max: with a max of 10, 12 becomes
// 10 and -3 becomes 0.
float clamp(int index, float value) {
  const float max = float(parameter_table[index].max);
  if (value < 0.0f) return 0.0f;
  return value > max ? max : value;
}

enum gesture_kind { gesture_begin, gesture_set, gesture_end };

void gesture(void *context, uint32_t index, float value, gesture_kind kind) {
  lv2_ui_host_ports *host = static_cast<lv2_ui_host_ports *>(context);
  // A value that is not a number is dropped rather than written to the port.
  if (index >= uint32_t(parameter_count) || std::isnan(value)) return;
  const uint32_t port = first_port + index;
  // The sense is flipped before clamping, so a page value of 1 (bypassed) writes 0 and a page
  // value of 0 writes 1.
  if (port == enabled_port) value = flip_sense(value);
  value = clamp(int(index), value);
  // The grab comes before the write and the release after it, so the host sees the write inside
  // the gesture. Grabs are recorded only when touch exists.
  if (kind == gesture_begin && host->has_touch) {
    host->touch.touch(host->touch.handle, port, true);
    editor_gestures_began(&host->grabs, index);
  }
  host->write_function(host->controller, port, sizeof value, 0, &value);
  if (kind == gesture_end && host->has_touch) {
    editor_gestures_ended(&host->grabs, index);
    host->touch.touch(host->touch.handle, port, false);
  }
}

}  // namespace

void lv2_ui_host_ports_init(lv2_ui_host_ports *ports, LV2UI_Write_Function write_function,
                            LV2UI_Controller controller, const LV2_Feature *const *features) {
  *ports = lv2_ui_host_ports{write_function, controller, 0, {}, {}};
  // A null features list is skipped, and a later touch feature replaces an earlier one.
  for (const LV2_Feature *const *f = features; f && *f; ++f) {
    if (std::strcmp((*f)->URI, LV2_UI__touch) == 0 && (*f)->data) {
      ports->has_touch = 1;
      ports->touch = *static_cast<const LV2UI_Touch *>((*f)->data);
    }
  }
}

void lv2_ui_param_begin(void *context, uint32_t index, float value) {
  gesture(context, index, value, gesture_begin);
}
void lv2_ui_param_set(void *context, uint32_t index, float value) {
  gesture(context, index, value, gesture_set);
}
void lv2_ui_param_end(void *context, uint32_t index, float value) {
  gesture(context, index, value, gesture_end);
}

void lv2_ui_release_grabs(lv2_ui_host_ports *ports) {
  editor_gestures_end_all(&ports->grabs, [ports](uint32_t index) {
    ports->touch.touch(ports->touch.handle, first_port + index, false);
  });
}

bool lv2_ui_port_to_page(uint32_t port, const void *buffer, uint32_t *index, float *value) {
  if (port < first_port || port > enabled_port || !buffer) return false;
  float v;
  // Copying avoids assuming the host's buffer is aligned for a float.
  std::memcpy(&v, buffer, sizeof v);
  if (std::isnan(v)) return false;
  const int i = int(port - first_port);
  // The same rule as for writes: an enabled port value of 1 shows the page 0 (not bypassed).
  if (port == enabled_port) v = flip_sense(v);
  *index = uint32_t(i);
  *value = clamp(i, v);
  return true;
}
