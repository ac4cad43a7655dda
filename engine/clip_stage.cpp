#include "clip_stage.h"

#include "fast_math.h"
#include "recompute.h"

// The circuit: a non-inverting amplifier whose inverting node n is tied to
// ground through 4.7 kΩ in series with C1, and to the output through R, C2 and
// a pair of antiparallel diodes (Is = 2.52 nA, n·Vt = 45.552 mV). The output
// rails are +3.92 V and -3.12 V.
namespace {

constexpr float g_ground_leg = 0.000212765954f;  // 1/4.7 kΩ
constexpr float c1_scale = 3.38627542e-05f;       // 1/(2π·4.7 kΩ): C1 from the low corner
constexpr float c2_scale = 2.88847446e-07f;       // 1/(2π·551 kΩ): C2 from the high corner
constexpr float natural_scale = 0.00232151337f;   // 1/(2π·√4.7 kΩ)
constexpr float diode_vt = 0.045552f;             // n·Vt, V
constexpr double diode_vt_double = 0.045552;
constexpr float diode_is_over_vt = 5.53213901e-08f;  // 2.52 nA / 45.552 mV
constexpr float r_min = 51000.0f;          // feedback resistance at no drive, Ω
constexpr float r_drive_span = 500000.0f;  // added over the drive range, Ω

// Recomputes the component values for the smoothed values that moved.
void update_components(clip_stage *s, bool drive_moved, bool low_moved, bool high_moved) {
  if (drive_moved) s->R = s->drive_s * r_drive_span + r_min;
  if (low_moved) s->C1 = fast_rcp(s->low_s) * c1_scale;
  if (high_moved) s->C2 = fast_rcp(s->high_s) * c2_scale;
  // The network's natural frequency 1/(2π·√(4.7 kΩ·R·C1·C2)), where the
  // trapezoidal rule is prewarped.
  float P = s->C1 * s->R * s->C2;
  float Q = fast_rcp(P);
  float fp = Q < smallest_normal_float ? 0.0f : fast_sqrt(Q) * natural_scale;
  s->k = bilinear_constant(fp, s->inv_os_rate, s->limit);
}

// Takes one smoothing step for each value away from its target. Returns true
// when anything moved.
bool smooth(clip_stage *s) {
  bool drive_moved = !(s->drive_s == s->drive_amount);
  bool low_moved = !(s->low_s == s->heat_corner_low);
  bool high_moved = !(s->high_s == s->heat_corner_high);
  if (!(drive_moved || low_moved || high_moved)) return false;
  if (drive_moved) s->drive_s = smoother_step_absolute(s->drive_s, s->drive_amount, &s->smoothing);
  if (low_moved) s->low_s = smoother_step_relative(s->low_s, s->heat_corner_low, &s->smoothing);
  if (high_moved) s->high_s = smoother_step_relative(s->high_s, s->heat_corner_high, &s->smoothing);
  update_components(s, drive_moved, low_moved, high_moved);
  return true;
}

// Companion conductances of the capacitors (their change since the previous
// sample enters as an extra conductance) and the closed-form solution's
// coefficients for the linear and the rail-limited cases.
void compute_coefficients(clip_stage *s) {
  float R = s->R, C1 = s->C1, C2 = s->C2, k = s->k;
  float g1 = k * C1 + (C1 - s->C1_prev) * s->os_rate;
  float g2 = k * C2 + (C2 - s->C2_prev) * s->os_rate;
  s->C1_prev = C1;
  s->C2_prev = C2;

  float y1 = fast_rcp(g1 + g_ground_leg);
  s->g1 = g1;
  s->a_leg = g1 * y1;
  s->b_leg = -C1 * y1;

  float y2 = fast_rcp(R * g2 + 1.0f);
  s->r_fb = -y2 * R;
  s->x_gain = ((g1 * s->a_leg - g1) - g2) * s->r_fb + y2;
  s->d_scale = float(double(fast_rcp(s->r_fb)) * -diode_vt_double);
  float i1 = -diode_is_over_vt * s->r_fb;
  s->d_arg = fast_ln(i1) + i1;
  s->d_base = fast_omega(s->d_arg);

  float y3 = fast_rcp((g_ground_leg * s->a_leg + g2) * R + 1.0f);
  s->r_rail = R * y3;
  s->e_leg = -g_ground_leg * s->r_rail;
  s->e_c2 = -C2 * s->r_rail;
  s->e_out = g2 * s->r_rail + y3;
  s->off_hi = clip_rail_high * s->e_out;
  s->off_lo = clip_rail_low * s->e_out;
  float i2 = diode_is_over_vt * s->r_rail;
  s->rd_scale = fast_rcp(s->r_rail) * diode_vt;
  s->rd_arg = fast_ln(i2) + i2;
  s->rd_base = fast_omega(s->rd_arg);
}

}  // namespace

void clip_stage_advance(clip_stage *s) {
  // After a move, the next step still sees C1_prev ≠ C1 (or a new R): the
  // coefficients settle one step after the smoothed values do.
  bool moved = smooth(s);
  if (recompute_always || moved || s->coefficients_stale) {
    compute_coefficients(s);
    s->coefficients_stale = moved;
  }
  s->settled = !recompute_always && !moved && !s->coefficients_stale;
}

void clip_stage_init(clip_stage *s) {
  smoother_settings_init(&s->smoothing, inv_two_pi * fast_rcp(0.005f), 0.001f);  // 5 ms
}

void clip_stage_set_rate(clip_stage *s, float os_rate) {
  s->os_rate = os_rate;
  s->inv_os_rate = 1.0f / os_rate;
  s->limit = 0.499f * os_rate;
  smoother_settings_set_rate(&s->smoothing, os_rate);
  s->coefficients_stale = true;
  s->settled = false;
}

void clip_stage_set_targets(clip_stage *s, float drive_amount, float heat_corner_low, float heat_corner_high) {
  s->drive_amount = drive_amount;
  s->heat_corner_low = heat_corner_low;
  s->heat_corner_high = heat_corner_high;
  s->settled = false;
}

void clip_stage_reset(clip_stage *s, clip_state *state) {
  s->drive_s = s->drive_amount;
  s->low_s = s->heat_corner_low;
  s->high_s = s->heat_corner_high;
  update_components(s, true, true, true);
  s->C1_prev = s->C1;
  s->C2_prev = s->C2;
  s->coefficients_stale = true;
  s->settled = false;
  *state = clip_state{};
}

void clip_stage_process(clip_stage *s, clip_state *state, float *x, uint32_t count) {
  clip_state st = *state;
  uint32_t j = 0;
  for (; j < count && !s->settled; ++j) {
    clip_stage_advance(s);
    x[j] = clip_stage_solve(*s, st, x[j]);
  }
  if (j < count) {
    const clip_stage settled = *s;
    for (; j < count; ++j) x[j] = clip_stage_solve(settled, st, x[j]);
  }
  *state = st;
}
