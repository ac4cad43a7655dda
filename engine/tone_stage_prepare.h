// Preparing a group of the tone stage's steps (stage_group.h):
// update_tone_values and compute_coefficients of tone_stage.cpp lane by lane,
// one lane a step, with the same operations, both sides of taper's branches
// computed, in phases that the chain spreads over the steps of the group
// before. Everything here is inlined into the chain and compiled for its
// instruction set.
#pragma once

#include "tone_stage.h"
#include "tone_stage_circuit.h"
#include "fast_math_lanes.h"
#include "group_smoothing.h"
#include "stage_group.h"

// The lane functions take and return vectors in calls that are all inlined,
// so the calling convention GCC warns about never applies; their templates
// are instantiated at the end of the including file, so the warning stays
// off to its end.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tone_circuit {

// The stage's value in its lane of the group's smoothing.
[[gnu::always_inline]] inline void tone_smoothing_lanes(const tone_stage *s, smoothed_value *values) {
  values[smoothing_tone] = {s->tone_s, s->tone_amount, s->smoothing.threshold_squared,
                            s->smoothing.coefficient};
}

// Leaves the values of the last step a moving group prepared in the stage,
// as tone_stage_advance would have: before the settled stage's coefficients
// fill the slots, and at the end of a run.
[[gnu::always_inline]] inline void tone_keep(tone_stage *s, tone_pipeline *p, const tone_batch *b) {
  if (!p->unkept) return;
  p->unkept = false;
  const uint32_t l = p->unkept_lane, at = p->unkept_slot;
  s->Ga = p->Ga[l], s->Gb = p->Gb[l], s->Gsum = p->Gsum[l], s->g_mid = p->g_mid[l], s->fp = p->fp[l];
  s->out_v = b->out_v[at], s->out_u = b->out_u[at], s->k_t = b->k_t[at];
  s->a = b->a[at], s->b = b->b[at], s->c = b->c[at], s->d = b->d[at], s->e = b->e[at];
  s->c_u = b->c_u[at], s->c_x = b->c_x[at], s->c_h = b->c_h[at], s->c_g = b->c_g[at];
}

// After the smoothing (its flag following tone_stage_advance), the first
// tone-dependent values. Every step's values are computed (those advance
// would skip have the bits of the step before).
[[gnu::always_inline]] inline void tone_phase_smooth(tone_stage *s, tone_pipeline *p, tone_batch *b,
                                                     const group_smoothing *g) {
  if (!s->coefficients_stale) {
    p->moving = false;
    tone_keep(s, p, b);
    bool &still = p->still[p->first != 0];
    if (still) return;
    still = true;
    const uint32_t f = p->first;
    group_fill(b->k_t + f, s->k_t);
    group_fill(b->a + f, s->a);
    group_fill(b->b + f, s->b);
    group_fill(b->c + f, s->c);
    group_fill(b->d + f, s->d);
    group_fill(b->e + f, s->e);
    group_fill(b->c_u + f, s->c_u);
    group_fill(b->c_x + f, s->c_x);
    group_fill(b->c_h + f, s->c_h);
    group_fill(b->c_g + f, s->c_g);
    group_fill(b->out_v + f, s->out_v);
    group_fill(b->out_u + f, s->out_u);
    return;
  }
  p->moving = true;
  p->still[0] = p->still[1] = false;
  s->tone_s = g->value[smoothing_tone];
  s->coefficients_stale = g->moved & 1 << smoothing_tone;
  lanes_store(p->t, lanes_load<group_lanes>(g->steps[smoothing_tone]));
  group_lanes t = lanes_load<group_lanes>(p->t);
  group_lanes Ga = lanes_rcp(pot_ohms - t * pot_ohms);
  group_lanes Gb = lanes_rcp(t * pot_ohms);
  group_lanes out_u = -r_1k * Ga;
  lanes_store(p->Ga, Ga), lanes_store(p->Gb, Gb), lanes_store(p->Gsum, Gb + Ga);
  lanes_store(p->g_mid, Gb + g_1k_10k);
  lanes_store(b->out_u + p->first, out_u), lanes_store(b->out_v + p->first, 1.0f - out_u);
}

// The prewarp frequency along the taper, both sides of its branches computed,
// and the bilinear constant in two phases.
[[gnu::always_inline]] inline void tone_phase_taper(const tone_stage *s, tone_pipeline *p) {
  group_lanes t = lanes_load<group_lanes>(p->t);
  group_lanes high = lanes_pow2(taper_high_exponent(t)) + taper_high_offset;
  group_lanes taper =
      lanes_select(t <= taper_low_end, taper_low(t), lanes_select(t <= taper_mid_end, taper_mid(t), high));
  group_lanes fp = s->C_t_rcp * (taper * c_nominal);
  group_lanes w = lanes_bilinear_angle(fp, s->limit);
  lanes_store(p->fp, fp), lanes_store(p->w, w);
  lanes_store(p->tt, lanes_bilinear_turns(w, s->inv_os_rate));
}

[[gnu::always_inline]] inline void tone_phase_sine(tone_pipeline *p) {
  group_lanes t = lanes_load<group_lanes>(p->tt);
  lanes_store(p->sn, lanes_sin2pi(t));
  lanes_store(p->cs, lanes_sin2pi(t + 0.25f));
}

// compute_coefficients, lane by lane, in two phases.
[[gnu::always_inline]] inline void tone_phase_first(const tone_stage *s, tone_pipeline *p, tone_batch *b) {
  group_lanes k_t = lanes_bilinear_constant(lanes_load<group_lanes>(p->w), lanes_load<group_lanes>(p->sn),
                                            lanes_load<group_lanes>(p->cs));
  group_lanes G = k_t * s->C_t, Gsum = lanes_load<group_lanes>(p->Gsum);
  group_lanes y1 = lanes_rcp(G + Gsum);
  lanes_store(b->k_t + p->first, k_t), lanes_store(b->a + p->first, Gsum * y1),
      lanes_store(b->b + p->first, G * y1), lanes_store(b->c + p->first, y1 * s->C_t);
}

[[gnu::always_inline]] inline void tone_phase_second(tone_stage *s, tone_pipeline *p, tone_batch *b) {
  group_lanes k_t = lanes_load<group_lanes>(b->k_t + p->first), a = lanes_load<group_lanes>(b->a + p->first),
              bb = lanes_load<group_lanes>(b->b + p->first);
  group_lanes G = k_t * s->C_t, Gb = lanes_load<group_lanes>(p->Gb);
  group_lanes y2 = lanes_rcp((G - bb * G) + g_220);
  group_lanes d = G * y2;
  group_lanes e = a * d;
  group_lanes y3 = lanes_rcp((G - (e * bb + a) * Gb) + lanes_load<group_lanes>(p->g_mid));
  lanes_store(b->d + p->first, d), lanes_store(b->e + p->first, e),
      lanes_store(b->c_u + p->first, -s->C_t * y2), lanes_store(b->c_x + p->first, g_1k * y3);
  lanes_store(b->c_h + p->first, s->C_t * y3), lanes_store(b->c_g + p->first, Gb * y3);
  p->unkept = true;
  p->unkept_lane = p->count - 1;  // the group's last step
  p->unkept_slot = p->first + p->count - 1;
}

}  // namespace tone_circuit

// At the end of a run, as clip_stage_keep.
[[gnu::always_inline]] inline void tone_stage_keep(tone_stage *s, tone_pipeline *p, const tone_batch *b) {
  tone_circuit::tone_keep(s, p, b);
}

// The stage's value in its lane of a group's smoothing, run before phase 0.
[[gnu::always_inline]] inline void tone_stage_smoothing_lanes(const tone_stage *s, smoothed_value *values) {
  tone_circuit::tone_smoothing_lanes(s, values);
}

// Phase 0 to tone_phases − 1 of preparing the group p describes, as
// clip_stage_prepare.
[[gnu::always_inline]] inline void tone_stage_prepare(tone_stage *s, tone_pipeline *p, tone_batch *b,
                                                      int phase, const group_smoothing *g) {
  using namespace tone_circuit;
  if (phase == 0) return tone_phase_smooth(s, p, b, g);
  if (!p->moving) return;
  switch (phase) {
    case 1: return tone_phase_taper(s, p);
    case 2: return tone_phase_sine(p);
    case 3: return tone_phase_first(s, p, b);
    default: return tone_phase_second(s, p, b);
  }
}
