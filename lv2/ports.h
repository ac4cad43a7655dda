// The LV2 plug-in's port indices, shared by the module and the generator of
// its Turtle description.
#pragma once

// Control port = parameter index + lv2_port_first_control.
enum lv2_port {
  lv2_port_audio_in = 0,
  lv2_port_audio_out = 1,
  lv2_port_first_control = 2,
  lv2_port_enabled = 7,  // bypass in the enabled sense: 1 runs the effect
  lv2_port_count = 8,
};
