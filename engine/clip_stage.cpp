#include "clip_stage.h"

#include "fast_math.h"
#include "clip_stage_circuit.h"
#include "recompute.h"

namespace {

using namespace clip_circuit;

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

struct moved_values {
  bool drive, low, high;
};

// Takes one smoothing step for each value away from its target.
[[gnu::always_inline]] inline moved_values smooth_values(clip_stage *s) {
  moved_values m{!(s->drive_s == s->drive_amount), !(s->low_s == s->heat_corner_low),
                 !(s->high_s == s->heat_corner_high)};
  if (m.drive) s->drive_s = smoother_step_absolute(s->drive_s, s->drive_amount, &s->smoothing);
  if (m.low) s->low_s = smoother_step_relative(s->low_s, s->heat_corner_low, &s->smoothing);
  if (m.high) s->high_s = smoother_step_relative(s->high_s, s->heat_corner_high, &s->smoothing);
  return m;
}

// The smoothing step and the components of what moved. Returns true when
// anything moved.
bool smooth(clip_stage *s) {
  moved_values m = smooth_values(s);
  if (!(m.drive || m.low || m.high)) return false;
  update_components(s, m.drive, m.low, m.high);
  return true;
}

// The nodal equations the coefficients solve. x is the input (the amplifier's
// non-inverting input), n the inverting node, o the output, G = 1/4.7 kΩ,
// Vt = n·Vt of the diodes = 45.552 mV, Is = 2.52 nA, fs = os_rate.
//
// Capacitors, trapezoidal rule: a capacitor voltage v has the derivative term
// d = k·v − h with the history h = k·v[−1] + d[−1] (k the prewarped bilinear
// constant); its current is C·d, plus (C − C_prev)·fs·v while the capacitance
// moves (the change of charge). Each capacitor is thus a conductance
// g = k·C + (C − C_prev)·fs beside a source of −C·h:
//   g1, g2 for C1 (history h_leg) and C2 (history h_fb).
//
// Ground leg, n – 4.7 kΩ – v_leg – C1 – ground: G·(n − v_leg) = g1·v_leg − C1·h_leg,
//   v_leg = (1 − a_leg)·n − m,   with y1 = 1/(g1 + G), a_leg = g1·y1 (1 − a_leg = G·y1),
//   m = b_leg·h_leg, b_leg = −C1·y1; the leg draws G·(a_leg·n + m) from n.
//
// Feedback, o to n with v_fb = o − n: R, C2 and the diodes carry
// (1/R + g2)·v_fb − C2·h_fb + i_d(v_fb), which equals the leg's current (the
// amplifier's inputs draw nothing: Kirchhoff's current law at n).
//
// Linear region, n = x. Without diode current
//   v_fb = −r_fb·(g1·v_leg − C1·h_leg + C2·h_fb),   y2 = 1/(R·g2 + 1), r_fb = −R·y2,
//   lin = x + v_fb = x_gain·x + ((g1·m + C1·h_leg) − C2·h_fb)·r_fb,
//   x_gain = 1 + (g1·a_leg − g1)·r_fb, computed as ((g1·a_leg − g1) − g2)·r_fb + y2
//   (−g2·r_fb + y2 = 1).
// The diodes: one of the pair conducts, i_d(v) = σ·Is·(e^(|v|/Vt) − 1) with
// σ = sign v. With δ = lin − x, the voltage v_fb = σ·u solves
// u + A·(e^(u/Vt) − 1) = |δ| with A = −Is·r_fb; u = |δ| + A − Vt·w turns it
// into w + ln w = |δ|/Vt + ln i1 + i1 with i1 = A/Vt = −(Is/Vt)·r_fb, so
//   w = ω(|δ|/Vt + d_arg),   d_arg = ln i1 + i1   (ω the Wright omega function).
// At δ = 0, w = ω(d_arg) = i1 and u = 0 exactly; the approximate ω misses i1
// a little, so A is taken as Vt·d_base, d_base = ω(d_arg), which makes the
// correction exactly 0 there:
//   o = lin − σ·Vt·(w − d_base) = ((d_scale·σ)·(w − d_base))·r_fb + lin,
//   d_scale = −Vt/r_fb (the product formed in double and rounded, as the model
//   defines it).
//
// At a rail (o fixed at V = 3.92 V or −3.12 V, n free), the same current law
// with v_fb = V − n gives
//   n = u + off + (the diodes' share),   y3 = 1/((G·a_leg + g2)·R + 1), r_rail = R·y3,
//   u = e_leg·m + e_c2·h_fb,  e_leg = −G·r_rail,  e_c2 = −C2·r_rail,
//   off = e_out·V (off_hi, off_lo),  e_out = g2·r_rail + y3 = (R·g2 + 1)·y3;
// the diodes' share by the same omega solution with A = (Is)·r_rail:
//   i2 = (Is/Vt)·r_rail, rd_arg = ln i2 + i2, rd_base = ω(rd_arg), rd_scale = Vt/r_rail,
//   share = (w2 − rd_base)·(rd_scale·σ2)·r_rail, w2 and σ2 formed from
//   z = (u − V) − off, as the model has it.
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
  float e_out = g2 * s->r_rail + y3;
  s->off_hi = clip_rail_high * e_out;
  s->off_lo = clip_rail_low * e_out;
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

void clip_stage_set_targets(clip_stage *s, float drive_amount, float heat_corner_low,
                            float heat_corner_high) {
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
