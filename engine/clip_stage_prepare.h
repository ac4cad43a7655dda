// Preparing a group of the clipping stage's steps (stage_group.h):
// compute_coefficients and the component update of clip_stage.cpp lane by
// lane, one lane a step, with the same operations, in phases that the chain
// spreads over the steps of the group before. Everything here is inlined into
// the chain and compiled for its instruction set.
#pragma once

#include "clip_stage.h"
#include "clip_stage_circuit.h"
#include "fast_math_lanes.h"
#include "group_smoothing.h"
#include "stage_group.h"

// The lane functions take and return vectors in calls that are all inlined,
// so the calling convention GCC warns about never applies; their templates
// are instantiated at the end of the including file, so the warning stays
// off to its end.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace clip_circuit {

// The stage's values in their lanes of the group's smoothing: drive and the
// corners, both relative to their targets.
[[gnu::always_inline]] inline void clip_smoothing_lanes(const clip_stage *s, smoothed_value *values) {
  const float t2 = s->smoothing.threshold_squared, c = s->smoothing.coefficient;
  values[smoothing_drive] = {s->drive_s, s->drive_amount, t2, c};
  values[smoothing_low] = {s->low_s, s->heat_corner_low, (t2 * s->heat_corner_low) * s->heat_corner_low, c};
  values[smoothing_high] = {s->high_s, s->heat_corner_high, (t2 * s->heat_corner_high) * s->heat_corner_high,
                            c};
}

// Leaves the coefficients of the last step a moving group prepared in the
// stage, as clip_stage_advance would have: before the settled stage's
// coefficients fill the slots, and at the end of a run.
[[gnu::always_inline]] inline void clip_keep(clip_stage *s, clip_pipeline *p, const clip_batch *b) {
  if (!p->unkept) return;
  p->unkept = false;
  const uint32_t at = p->unkept_slot;
  s->k = b->k[at], s->g1 = b->g1[at], s->a_leg = b->a_leg[at], s->b_leg = b->b_leg[at], s->r_fb = b->r_fb[at];
  s->x_gain = b->x_gain[at], s->d_scale = b->d_scale[at], s->d_arg = b->d_arg[at];
  s->d_base = b->d_base[at], s->r_rail = b->r_rail[at], s->e_leg = b->e_leg[at];
  s->e_c2 = b->e_c2[at], s->off_hi = b->off_hi[at], s->off_lo = b->off_lo[at];
  s->rd_scale = b->rd_scale[at], s->rd_arg = b->rd_arg[at], s->rd_base = b->rd_base[at];
}

// After the smoothing (whose flags follow clip_stage_advance), the
// components: R, C1, C2, and Q = 1/(C1·R·C2).
[[gnu::always_inline]] inline void clip_phase_smooth(clip_stage *s, clip_pipeline *p, clip_batch *b,
                                                     const group_smoothing *g) {
  if (s->settled) {
    p->moving = false;
    clip_keep(s, p, b);
    bool &still = p->still[p->first != 0];
    if (still) return;
    still = true;
    const uint32_t f = p->first;
    group_fill(b->k + f, s->k);
    group_fill(b->g1 + f, s->g1);
    group_fill(b->C1 + f, s->C1);
    group_fill(b->C2 + f, s->C2);
    group_fill(b->a_leg + f, s->a_leg);
    group_fill(b->b_leg + f, s->b_leg);
    group_fill(b->r_fb + f, s->r_fb);
    group_fill(b->x_gain + f, s->x_gain);
    group_fill(b->d_scale + f, s->d_scale);
    group_fill(b->d_arg + f, s->d_arg);
    group_fill(b->d_base + f, s->d_base);
    group_fill(b->r_rail + f, s->r_rail);
    group_fill(b->e_leg + f, s->e_leg);
    group_fill(b->e_c2 + f, s->e_c2);
    group_fill(b->off_hi + f, s->off_hi);
    group_fill(b->off_lo + f, s->off_lo);
    group_fill(b->rd_scale + f, s->rd_scale);
    group_fill(b->rd_arg + f, s->rd_arg);
    group_fill(b->rd_base + f, s->rd_base);
    return;
  }
  p->moving = true;
  p->still[0] = p->still[1] = false;
  const bool moved = g->moved & (1 << smoothing_drive | 1 << smoothing_low | 1 << smoothing_high);
  s->drive_s = g->value[smoothing_drive], s->low_s = g->value[smoothing_low];
  s->high_s = g->value[smoothing_high];
  s->coefficients_stale = moved;
  s->settled = !moved;

  group_lanes R = lanes_load<group_lanes>(g->steps[smoothing_drive]) * r_drive_span + r_min;
  group_lanes C1 = lanes_rcp(lanes_load<group_lanes>(g->steps[smoothing_low])) * c1_scale;
  group_lanes C2 = lanes_rcp(lanes_load<group_lanes>(g->steps[smoothing_high])) * c2_scale;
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
[[gnu::always_inline]] inline void clip_phase_natural(const clip_stage *s, clip_pipeline *p) {
  group_lanes Q = lanes_load<group_lanes>(p->Q);
  group_lanes fp = lanes_select(Q < smallest_normal_float, group_lanes{}, lanes_sqrt(Q) * natural_scale);
  group_lanes w = lanes_bilinear_angle(fp, s->limit);
  lanes_store(p->w, w);
  lanes_store(p->t, lanes_bilinear_turns(w, s->inv_os_rate));
}

[[gnu::always_inline]] inline void clip_phase_sine(clip_pipeline *p) {
  group_lanes t = lanes_load<group_lanes>(p->t);
  lanes_store(p->sn, lanes_sin2pi(t));
  lanes_store(p->cs, lanes_sin2pi(t + 0.25f));
}

[[gnu::always_inline]] inline void clip_phase_k(clip_pipeline *p, clip_batch *b) {
  lanes_store(b->k + p->first,
              lanes_bilinear_constant(lanes_load<group_lanes>(p->w), lanes_load<group_lanes>(p->sn),
                                      lanes_load<group_lanes>(p->cs)));
}

// compute_coefficients, lane by lane, in four phases.
[[gnu::always_inline]] inline void clip_phase_legs(const clip_stage *s, clip_pipeline *p, clip_batch *b) {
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

[[gnu::always_inline]] inline void clip_phase_diode(clip_pipeline *p, clip_batch *b) {
  group_lanes r_fb = lanes_load<group_lanes>(b->r_fb + p->first);
  lanes_store(b->d_scale + p->first, lanes_times_double(lanes_rcp(r_fb), -diode_vt_double));
  group_lanes i1 = -diode_is_over_vt * r_fb;
  lanes_store(b->d_arg + p->first, lanes_ln(i1) + i1);
}

[[gnu::always_inline]] inline void clip_phase_rail(clip_pipeline *p, clip_batch *b) {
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

[[gnu::always_inline]] inline void clip_phase_rail_diode(clip_pipeline *p, clip_batch *b) {
  group_lanes r_rail = lanes_load<group_lanes>(b->r_rail + p->first);
  group_lanes i2 = diode_is_over_vt * r_rail;
  group_lanes rd_arg = lanes_ln(i2) + i2;
  lanes_store(b->rd_scale + p->first, lanes_rcp(r_rail) * diode_vt),
      lanes_store(b->rd_arg + p->first, rd_arg);
  lanes_store(b->rd_base + p->first, lanes_omega(rd_arg));
  p->unkept = true;
  p->unkept_slot = p->first + p->count - 1;  // the group's last step
}

}  // namespace clip_circuit

// At the end of a run: the stage as count clip_stage_advance calls for each
// group prepared would have left it.
[[gnu::always_inline]] inline void clip_stage_keep(clip_stage *s, clip_pipeline *p, const clip_batch *b) {
  clip_circuit::clip_keep(s, p, b);
}

// The stage's values in their lanes of a group's smoothing, run before phase 0.
[[gnu::always_inline]] inline void clip_stage_smoothing_lanes(const clip_stage *s, smoothed_value *values) {
  clip_circuit::clip_smoothing_lanes(s, values);
}

// Phase 0 to clip_phases − 1 of preparing the group p describes (count and
// first set before phase 0, which reads the group's smoothing g): together
// they leave the group's coefficients in b and the stage, once
// clip_stage_keep has run, as count clip_stage_advance calls would, the same
// bits from every instruction set.
[[gnu::always_inline]] inline void clip_stage_prepare(clip_stage *s, clip_pipeline *p, clip_batch *b,
                                                      int phase, const group_smoothing *g) {
  using namespace clip_circuit;
  if (phase == 0) return clip_phase_smooth(s, p, b, g);
  if (!p->moving) return;
  switch (phase) {
    case 1: return clip_phase_natural(s, p);
    case 2: return clip_phase_sine(p);
    case 3: return clip_phase_k(p, b);
    case 4: return clip_phase_legs(s, p, b);
    case 5: return clip_phase_diode(p, b);
    case 6: return clip_phase_rail(p, b);
    default: return clip_phase_rail_diode(p, b);
  }
}
