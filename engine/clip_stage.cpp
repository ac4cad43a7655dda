#include "clip_stage.h"

#include "fast_math.h"
#include "fast_math_lanes.h"
#include "recompute.h"

// The circuit: a non-inverting amplifier whose inverting node n is tied to
// ground through 4.7 kΩ in series with C1, and to the output through R, C2 and
// a pair of antiparallel diodes (Is = 2.52 nA, n·Vt = 45.552 mV). The output
// rails are +3.92 V and -3.12 V.
namespace {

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

// Preparing a group's coefficients in phases (stage_group): compute_coefficients
// and the component update lane by lane, one lane a step, with the same
// operations. The lane functions (fast_math_lanes.h) are all inlined, so no
// vector crosses a call; they are compiled where their templates are
// instantiated, at the end of this file: the warning stays off to the end.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef lanes8 group_lanes;  // one lane a step of a group
static_assert(lane_traits<group_lanes>::count == int(stage_group), "a group is one set of lanes");

// The smoothers run ahead over the group, drive, low and high side by side in
// the lanes of one vector (the fourth a copy of drive); each step's flags
// follow clip_stage_advance. A value that equals its target steps onto it
// again, keeping its bits (targets are never -0), so every lane steps; only a
// snap onto the target, once per ramp, leaves the recurrence's short path.
// Then the components: R, C1, C2, and Q = 1/(C1·R·C2).
[[gnu::always_inline]] inline void phase_smooth(clip_stage *s, clip_pipeline *p, clip_batch *b) {
  if (s->settled) {
    p->moving = false;
    const uint32_t i = stage_still_slot;
    b->k[i] = s->k, b->g1[i] = s->g1, b->C1[i] = s->C1, b->C2[i] = s->C2, b->a_leg[i] = s->a_leg;
    b->b_leg[i] = s->b_leg, b->r_fb[i] = s->r_fb, b->x_gain[i] = s->x_gain, b->d_scale[i] = s->d_scale;
    b->d_arg[i] = s->d_arg, b->d_base[i] = s->d_base, b->r_rail[i] = s->r_rail, b->e_leg[i] = s->e_leg;
    b->e_c2[i] = s->e_c2, b->off_hi[i] = s->off_hi, b->off_lo[i] = s->off_lo, b->rd_scale[i] = s->rd_scale;
    b->rd_arg[i] = s->rd_arg, b->rd_base[i] = s->rd_base;
    return;
  }
  p->moving = true;
  typedef lane_traits<lanes4>::ints ints4;
  const lanes4 target = {s->drive_amount, s->heat_corner_low, s->heat_corner_high, s->drive_amount};
  const float t2 = s->smoothing.threshold_squared;
  const lanes4 limit = {t2, (t2 * s->heat_corner_low) * s->heat_corner_low,
                        (t2 * s->heat_corner_high) * s->heat_corner_high, t2};
  const float coefficient = s->smoothing.coefficient;
  lanes4 v = {s->drive_s, s->low_s, s->high_s, s->drive_s};
  bool moved = false;
  float drive[stage_group], low[stage_group], high[stage_group];
  for (uint32_t i = 0; i < stage_group; ++i) {
    if (i < p->count) {
      const ints4 differ = v != target;  // a NaN differs
      lanes4 stepped = (v - target) * coefficient + target;
      lanes4 d = stepped - target;
      const ints4 snap = (d * d <= limit) & differ;
      if (_mm_movemask_ps((__m128)snap)) stepped = lanes_select(snap, target, stepped);
      v = stepped;
      moved = _mm_movemask_ps((__m128)differ) & 7;
    }
    drive[i] = v[0], low[i] = v[1], high[i] = v[2];  // past count: copies of the last step
  }
  s->drive_s = v[0], s->low_s = v[1], s->high_s = v[2];
  s->coefficients_stale = moved;
  s->settled = !moved;

  group_lanes R = lanes_load<group_lanes>(drive) * r_drive_span + r_min;
  group_lanes C1 = lanes_rcp(lanes_load<group_lanes>(low)) * c1_scale;
  group_lanes C2 = lanes_rcp(lanes_load<group_lanes>(high)) * c2_scale;
  lanes_store(p->R, R);
  lanes_store(p->Q, lanes_rcp(C1 * R * C2));
  p->C1[0] = s->C1_prev, p->C2[0] = s->C2_prev;
  lanes_store(p->C1 + 1, C1), lanes_store(p->C2 + 1, C2);
  const uint32_t l = p->count - 1;
  s->R = p->R[l], s->C1 = p->C1[l + 1], s->C2 = p->C2[l + 1];
  s->C1_prev = s->C1, s->C2_prev = s->C2;
}

// The bilinear constant k at the network's natural frequency
// 1/(2π·√(4.7 kΩ·R·C1·C2)), in three phases.
[[gnu::always_inline]] inline void phase_natural(const clip_stage *s, clip_pipeline *p) {
  group_lanes Q = lanes_load<group_lanes>(p->Q);
  group_lanes fp = lanes_select(Q < smallest_normal_float, group_lanes{}, lanes_sqrt(Q) * natural_scale);
  group_lanes w = lanes_select(s->limit < fp, group_lanes{} + s->limit, fp) * 3.1415927f;
  lanes_store(p->w, w);
  lanes_store(p->t, s->inv_os_rate * w * inv_two_pi);
}

[[gnu::always_inline]] inline void phase_sine(clip_pipeline *p) {
  group_lanes t = lanes_load<group_lanes>(p->t);
  lanes_store(p->sn, lanes_sin2pi(t));
  lanes_store(p->cs, lanes_sin2pi(t + 0.25f));
}

[[gnu::always_inline]] inline void phase_k(clip_stage *s, clip_pipeline *p, clip_batch *b) {
  group_lanes w = lanes_load<group_lanes>(p->w);
  lanes_store(b->k + p->first, (w + w) * lanes_rcp(lanes_load<group_lanes>(p->sn) *
                                                   lanes_rcp(lanes_load<group_lanes>(p->cs))));
  s->k = b->k[p->first + p->count - 1];  // the group's last step
}

// compute_coefficients, lane by lane, in four phases.
[[gnu::always_inline]] inline void phase_legs(const clip_stage *s, clip_pipeline *p, clip_batch *b) {
  group_lanes k = lanes_load<group_lanes>(b->k + p->first), R = lanes_load<group_lanes>(p->R);
  group_lanes C1 = lanes_load<group_lanes>(p->C1 + 1), C2 = lanes_load<group_lanes>(p->C2 + 1);
  group_lanes g1 = k * C1 + (C1 - lanes_load<group_lanes>(p->C1)) * s->os_rate;
  group_lanes g2 = k * C2 + (C2 - lanes_load<group_lanes>(p->C2)) * s->os_rate;
  group_lanes y1 = lanes_rcp(g1 + g_ground_leg);
  group_lanes a_leg = g1 * y1;
  group_lanes y2 = lanes_rcp(R * g2 + 1.0f);
  group_lanes r_fb = -y2 * R;
  lanes_store(b->C1 + p->first, C1), lanes_store(b->C2 + p->first, C2), lanes_store(b->g1 + p->first, g1),
      lanes_store(b->a_leg + p->first, a_leg);
  lanes_store(b->b_leg + p->first, -C1 * y1), lanes_store(b->r_fb + p->first, r_fb),
      lanes_store(b->x_gain + p->first, ((g1 * a_leg - g1) - g2) * r_fb + y2);
  lanes_store(p->g2, g2);
}

[[gnu::always_inline]] inline void phase_diode(clip_pipeline *p, clip_batch *b) {
  group_lanes r_fb = lanes_load<group_lanes>(b->r_fb + p->first);
  lanes_store(b->d_scale + p->first, lanes_times_double(lanes_rcp(r_fb), -diode_vt_double));
  group_lanes i1 = -diode_is_over_vt * r_fb;
  lanes_store(b->d_arg + p->first, lanes_ln(i1) + i1);
}

[[gnu::always_inline]] inline void phase_rail(clip_pipeline *p, clip_batch *b) {
  lanes_store(b->d_base + p->first, lanes_omega(lanes_load<group_lanes>(b->d_arg + p->first)));
  group_lanes R = lanes_load<group_lanes>(p->R), g2 = lanes_load<group_lanes>(p->g2),
              C2 = lanes_load<group_lanes>(p->C2 + 1);
  group_lanes y3 = lanes_rcp((g_ground_leg * lanes_load<group_lanes>(b->a_leg + p->first) + g2) * R + 1.0f);
  group_lanes r_rail = R * y3;
  group_lanes e_out = g2 * r_rail + y3;
  lanes_store(b->r_rail + p->first, r_rail), lanes_store(b->e_leg + p->first, -g_ground_leg * r_rail),
      lanes_store(b->e_c2 + p->first, -C2 * r_rail);
  lanes_store(b->off_hi + p->first, clip_rail_high * e_out),
      lanes_store(b->off_lo + p->first, clip_rail_low * e_out);
}

// The last phase also leaves the group's last coefficients in the stage.
[[gnu::always_inline]] inline void phase_rail_diode(clip_stage *s, clip_pipeline *p, clip_batch *b) {
  group_lanes r_rail = lanes_load<group_lanes>(b->r_rail + p->first);
  group_lanes i2 = diode_is_over_vt * r_rail;
  group_lanes rd_arg = lanes_ln(i2) + i2;
  lanes_store(b->rd_scale + p->first, lanes_rcp(r_rail) * diode_vt),
      lanes_store(b->rd_arg + p->first, rd_arg);
  lanes_store(b->rd_base + p->first, lanes_omega(rd_arg));
  const uint32_t at = p->first + p->count - 1;  // the group's last step
  s->g1 = b->g1[at], s->a_leg = b->a_leg[at], s->b_leg = b->b_leg[at], s->r_fb = b->r_fb[at];
  s->x_gain = b->x_gain[at], s->d_scale = b->d_scale[at], s->d_arg = b->d_arg[at];
  s->d_base = b->d_base[at], s->r_rail = b->r_rail[at], s->e_leg = b->e_leg[at];
  s->e_c2 = b->e_c2[at], s->off_hi = b->off_hi[at], s->off_lo = b->off_lo[at];
  s->rd_scale = b->rd_scale[at], s->rd_arg = b->rd_arg[at], s->rd_base = b->rd_base[at];
}

[[gnu::always_inline]] inline void phase(clip_stage *s, clip_pipeline *p, clip_batch *b, int n) {
  if (n == 0) return phase_smooth(s, p, b);
  if (!p->moving) return;
  switch (n) {
    case 1: return phase_natural(s, p);
    case 2: return phase_sine(p);
    case 3: return phase_k(s, p, b);
    case 4: return phase_legs(s, p, b);
    case 5: return phase_diode(p, b);
    case 6: return phase_rail(p, b);
    default: return phase_rail_diode(s, p, b);
  }
}

void phase_sse2(clip_stage *s, clip_pipeline *p, clip_batch *b, int n) { phase(s, p, b, n); }
[[gnu::target("avx")]] void phase_avx(clip_stage *s, clip_pipeline *p, clip_batch *b, int n) {
  phase(s, p, b, n);
}
[[gnu::target("avx2")]] void phase_avx2(clip_stage *s, clip_pipeline *p, clip_batch *b, int n) {
  phase(s, p, b, n);
}

}  // namespace

void clip_stage_prepare(clip_stage *s, clip_pipeline *p, clip_batch *b, int n, vector_isa isa) {
  switch (isa) {
    case vector_isa::avx2: return phase_avx2(s, p, b, n);
    case vector_isa::avx: return phase_avx(s, p, b, n);
    default: return phase_sse2(s, p, b, n);
  }
}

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
