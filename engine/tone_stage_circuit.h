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

}  // namespace tone_circuit
