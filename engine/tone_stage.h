// The tone stage: a passive network around the tone potentiometer, solved per
// oversampled sample (trapezoidal rule, prewarped along the tone taper).
#pragma once

#include <cstdint>

#include "smoother.h"
#include "stage_group.h"

struct tone_stage {
  smoother_settings smoothing;
  float inv_os_rate;  // 1/os_rate
  float limit;        // 0.499·os_rate
  float C_t;          // each of the two equal capacitors: 220 nF, computed as tone_stage_init says
  float C_t_rcp;      // fast_rcp(C_t), for the prewarp frequency

  float tone_amount;  // target
  float tone_s;       // smoothed value

  // Tone-dependent values.
  float Ga, Gb, Gsum, out_v, out_u, g_mid, fp, k_t;

  // Per-sample coefficients, depending only on the tone-dependent values:
  // computed again only while tone_s moves (stale also when the target changed
  // and tone_s has yet to be compared with it).
  float a, b, c, d, e, c_u, c_x, c_h, c_g;
  bool coefficients_stale;
};

struct tone_state {
  float s_v;
  float s_w;
  float s_dv;
  float s_dw;
};

// Prepared coefficients (stage_slots), one array per coefficient.
struct tone_batch {
  float k_t[stage_slots], a[stage_slots], b[stage_slots], c[stage_slots], d[stage_slots], e[stage_slots];
  float c_u[stage_slots], c_x[stage_slots], c_h[stage_slots], c_g[stage_slots], out_v[stage_slots];
  float out_u[stage_slots];
};

// One group's preparation between its phases.
struct tone_pipeline {
  uint32_t count;  // steps in the group, 1 to stage_group
  uint32_t first;  // its first slot in the batch
  bool moving;     // false: the stage had settled, its coefficients fill the group's slots
  // The last step a moving group prepared, whose values the stage does not
  // hold yet (tone_stage_keep): its lane and slot; and the batch's halves that
  // hold the settled stage's coefficients already. A run starts with both false.
  bool unkept;
  uint32_t unkept_lane, unkept_slot;
  bool still[2];
  float t[stage_group], Ga[stage_group], Gb[stage_group], Gsum[stage_group], g_mid[stage_group];
  float fp[stage_group], w[stage_group], tt[stage_group], sn[stage_group], cs[stage_group];
};

constexpr int tone_phases = 5;

// The coefficients of one step in a batch, for the solve to read each where
// it needs it.
struct tone_batch_slot {
  const float &k_t, &a, &b, &c, &d, &e, &c_u, &c_x, &c_h, &c_g, &out_v, &out_u;
};

[[gnu::always_inline]] inline tone_batch_slot tone_batch_at(const tone_batch &b, uint32_t i) {
  return {b.k_t[i], b.a[i],   b.b[i],   b.c[i],   b.d[i],     b.e[i],
          b.c_u[i], b.c_x[i], b.c_h[i], b.c_g[i], b.out_v[i], b.out_u[i]};
}

void tone_stage_init(tone_stage *s);
void tone_stage_set_rate(tone_stage *s, float os_rate);
void tone_stage_set_target(tone_stage *s, float tone_amount);
void tone_stage_reset(tone_stage *s, tone_state *state);
// The smoothing and coefficient part of a step, run before tone_stage_solve
// while coefficients_stale is set.
void tone_stage_advance(tone_stage *s);
// Runs count samples in place, one step each.
void tone_stage_process(tone_stage *s, tone_state *state, float *samples, uint32_t count);

// C: a tone_stage or tone_batch_slot.
template <typename C>
[[gnu::always_inline]] inline float tone_stage_solve(const C &c, tone_state &st, float x) {
  const float k = c.k_t;
  float h_v = k * st.s_v + st.s_dv;
  float h_w = k * st.s_w + st.s_dw;
  float P = c.c * h_w;
  float Q = c.c_u * h_w;
  float Rr = c.d * P + Q;
  float v = c.c_x * x + (c.c_h * h_v + (c.b * Rr + P) * c.c_g);
  float W = c.e * v + Rr;
  float U = (c.a * v + c.b * W) + P;
  float out = c.out_v * v + U * c.out_u;
  st.s_v = v;
  st.s_w = U - W;
  st.s_dv = k * v - h_v;
  st.s_dw = k * (U - W) - h_w;
  return out;
}
