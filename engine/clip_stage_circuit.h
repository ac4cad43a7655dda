// The clipping stage's circuit: its component values and the constants its
// coefficients are computed from, shared by the step-by-step update and the
// preparation of a group of steps.
#pragma once

// The circuit: a non-inverting amplifier whose inverting node n is tied to
// ground through 4.7 kΩ in series with C1, and to the output through R, C2 and
// a pair of antiparallel diodes (Is = 2.52 nA, n·Vt = 45.552 mV). The output
// rails are +3.92 V and -3.12 V.
namespace clip_circuit {

constexpr float g_ground_leg = 0.000212765954f;  // 1/4.7 kΩ
// C1 = 1/(2π·4.7 kΩ·f_low): the ground leg's corner is heat's low corner.
constexpr float c1_scale = 3.38627542e-05f;  // 1/(2π·4.7 kΩ)
// C2 = 1/(2π·551 kΩ·f_high): with the full drive resistance, heat's high corner.
constexpr float c2_scale = 2.88847446e-07f;      // 1/(2π·551 kΩ)
constexpr float natural_scale = 0.00232151337f;  // 1/(2π·√4.7 kΩ), for 1/(2π·√(4.7 kΩ·R·C1·C2))
constexpr float diode_vt = 0.045552f;            // n·Vt of the diodes, V
constexpr double diode_vt_double = 0.045552;     // the same, for d_scale's double product
constexpr float diode_is_over_vt = 5.53213901e-08f;  // 2.52 nA / 45.552 mV
constexpr float r_min = 51000.0f;                    // feedback resistance at no drive, Ω
constexpr float r_drive_span = 500000.0f;            // added over the drive range, Ω

}  // namespace clip_circuit
