// The tone stage's network: its component values, shared by the
// step-by-step update and the preparation of a group of steps.
#pragma once

// The network: two equal 220 nF capacitors, a 20 kΩ tone potentiometer split
// into 20 kΩ·t and 20 kΩ·(1 − t), and fixed 220 Ω, 1 kΩ and 10 kΩ legs. The
// output is (1 + 1 kΩ·Ga)·v − 1 kΩ·Ga·U from the node voltages v and U.
namespace tone_circuit {

constexpr float pot_ohms = 20000.0f;    // tone potentiometer, 20 kΩ
constexpr float g_220 = 0.0045454544f;  // 1/220 Ω
constexpr float g_1k = 0.001f;          // 1/1 kΩ
constexpr float g_1k_10k = 0.0011f;     // 1/1 kΩ + 1/10 kΩ
constexpr float r_1k = 1000.0f;         // output divider, 1 kΩ
constexpr float c_nominal = 2.2e-7f;    // 220 nF, the two tone capacitors

// The frequency (Hz) at which the trapezoidal rule is prewarped, fitted to
// the network's response along the potentiometer. Three fitted pieces: a
// cubic from 377 Hz at t = 0 to 1022 Hz at t = 0.75, a second cubic that
// meets it there and reaches 1354 Hz at t = 0.9, and 2^(61.54·t − 49.60) +
// 1298.7 Hz, which meets that and climbs to 5233 Hz at t = 1, as the
// 20 kΩ·(1 − t) leg shrinks towards nothing. T: one value or lanes of them.
constexpr float taper_low_end = 0.75f;
constexpr float taper_mid_end = 0.9f;
constexpr float taper_high_offset = 1298.74292f;
template <typename T>
[[gnu::always_inline]] inline T taper_low(T t) {
  return ((2204.8f * t - 3200.0f) * t + 2019.8f) * t + 377.0f;
}
template <typename T>
[[gnu::always_inline]] inline T taper_mid(T t) {
  return ((54666.668f * t - 124600.0f) * t + 95873.336f) * t - 23858.0f;
}
template <typename T>
[[gnu::always_inline]] inline T taper_high_exponent(T t) {
  return 61.5378723f * t - 49.5959969f;
}

}  // namespace tone_circuit
