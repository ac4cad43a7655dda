// The clipping stage: a non-inverting amplifier with antiparallel diodes in
// its feedback, solved per oversampled sample in closed form.
#pragma once

#include <cstdint>

#include "fast_math.h"
#include "smoother.h"
#include "stage_group.h"

constexpr float clip_rail_high = 3.92f;  // output rails, V
constexpr float clip_rail_low = -3.12f;
constexpr float clip_inv_diode_vt = 21.952932f;  // 1/45.552 mV, 1/(n·Vt) of the diodes

struct clip_stage {
  smoother_settings smoothing;  // shared by drive_s, low_s and high_s
  float os_rate;
  float inv_os_rate;
  float limit;  // 0.499·os_rate

  // Targets.
  float drive_amount;
  float heat_corner_low;
  float heat_corner_high;

  // Smoothed values.
  float drive_s;
  float low_s;
  float high_s;

  // Component values and the capacitances of the previous sample.
  float R;
  float C1;
  float C2;
  float k;
  float C1_prev;
  float C2_prev;

  // Per-sample coefficients.
  float g1, a_leg, b_leg, r_fb, x_gain, d_scale, d_arg, d_base;
  float r_rail, e_leg, e_c2, off_hi, off_lo, rd_scale, rd_arg, rd_base;

  // The per-sample coefficients depend only on values that stop changing
  // once the smoothers have settled; they are computed again only while
  // something moved in this step or the one before. Settled: the smoothed
  // values equal their targets and the coefficients are final.
  bool coefficients_stale;
  bool settled;
};

// Capacitor voltages and their trapezoidal derivative terms.
struct clip_state {
  float v_fb;
  float v_leg;
  float d_fb;
  float d_leg;
  // Not signal: the integer part the diode solve's exponential had at the
  // last sample, a guess that spares conversions while it holds. Results
  // never depend on it.
  pow2_guess guess;
};

// Prepared coefficients (stage_slots), one array per coefficient.
struct clip_batch {
  float k[stage_slots], g1[stage_slots], C1[stage_slots], C2[stage_slots], a_leg[stage_slots];
  float b_leg[stage_slots], r_fb[stage_slots], x_gain[stage_slots], d_scale[stage_slots], d_arg[stage_slots];
  float d_base[stage_slots], r_rail[stage_slots], e_leg[stage_slots], e_c2[stage_slots], off_hi[stage_slots];
  float off_lo[stage_slots], rd_scale[stage_slots], rd_arg[stage_slots], rd_base[stage_slots];
};

// One group's preparation between its phases.
struct clip_pipeline {
  uint32_t count;  // steps in the group, 1 to stage_group
  uint32_t first;  // its first slot in the batch
  bool moving;     // false: the stage had settled, its coefficients fill the group's slots
  // The last step a moving group prepared, whose coefficients the stage does
  // not hold yet (clip_stage_keep), and the batch's halves that hold the
  // settled stage's coefficients already. A run starts with both false.
  bool unkept;
  uint32_t unkept_slot;
  bool still[2];
  float C1[stage_group + 1], C2[stage_group + 1];  // from index 1; index 0: the step before the group
  float R[stage_group], Q[stage_group], w[stage_group], t[stage_group], sn[stage_group], cs[stage_group];
  float g2[stage_group];
};

constexpr int clip_phases = 8;

// The coefficients of one step in a batch, for the solve to read each where
// it needs it.
struct clip_batch_slot {
  const float &k, &g1, &C1, &C2, &a_leg, &b_leg, &r_fb, &x_gain, &d_scale, &d_arg;
  const float &d_base, &r_rail, &e_leg, &e_c2, &off_hi, &off_lo, &rd_scale, &rd_arg, &rd_base;
};

[[gnu::always_inline]] inline clip_batch_slot clip_batch_at(const clip_batch &b, uint32_t i) {
  return {b.k[i],      b.g1[i],      b.C1[i],       b.C2[i],     b.a_leg[i],  b.b_leg[i], b.r_fb[i],
          b.x_gain[i], b.d_scale[i], b.d_arg[i],    b.d_base[i], b.r_rail[i], b.e_leg[i], b.e_c2[i],
          b.off_hi[i], b.off_lo[i],  b.rd_scale[i], b.rd_arg[i], b.rd_base[i]};
}

void clip_stage_init(clip_stage *s);
void clip_stage_set_rate(clip_stage *s, float os_rate);
void clip_stage_set_targets(clip_stage *s, float drive_amount, float heat_corner_low, float heat_corner_high);
void clip_stage_reset(clip_stage *s, clip_state *state);
// The smoothing and coefficient part of a step; a step of a stage that is not
// settled runs this before clip_stage_solve.
void clip_stage_advance(clip_stage *s);
// Runs count samples in place, one step each.
void clip_stage_process(clip_stage *s, clip_state *state, float *samples, uint32_t count);

// a·fast_sign(d) for a = d·c with c > 0, the same bits in every case: the
// product by 1, -1 or +0 flips the sign of a exactly when d is below zero (a
// NaN passes a product unchanged). Written as a branch (the empty asm keeps
// the compiler from turning it back into a look-up and a product): the sign
// of d changes seldom from one sample to the next, so the processor predicts
// it and neither the comparison nor the look-up sits on the stage's chain of
// dependent operations.
inline float clip_times_sign_of(float a, float d) {
  if (d < 0.0f) {
    a = -a;
    __asm__("" : "+x"(a));
  }
  return a;
}

// The closed-form solve of one step with the current coefficients. c may be a
// local copy of the stage, so that the samples written meanwhile cannot alias
// its coefficients. fast_omega returns arguments of 1e9 and more unchanged.
// C: a clip_stage or clip_batch_slot.
template <typename C>
[[gnu::always_inline]] inline float clip_stage_solve(const C &c, clip_state &st, float x) {
  const float k = c.k;
  float h_fb = k * st.v_fb + st.d_fb;
  float h_leg = k * st.v_leg + st.d_leg;
  float m = c.b_leg * h_leg;
  // The output if no diode current flowed, then the diodes' correction.
  float lin = c.x_gain * x + ((c.g1 * m + c.C1 * h_leg) - c.C2 * h_fb) * c.r_fb;
  float delta = lin - x;
  float sigma = fast_sign(delta);
  float w = fast_omega_guessed(clip_times_sign_of(delta * clip_inv_diode_vt, delta) + c.d_arg, st.guess);
  float y = ((c.d_scale * sigma) * (w - c.d_base)) * c.r_fb + lin;

  float out, node;
  if (y > clip_rail_high || y < clip_rail_low) {
    // At a rail the output is fixed and the node is solved instead.
    float V = y > clip_rail_high ? clip_rail_high : clip_rail_low;
    float off = y > clip_rail_high ? c.off_hi : c.off_lo;
    float u = c.e_leg * m + c.e_c2 * h_fb;
    float z = (u - V) - off;
    float sigma2 = fast_sign(z);
    float w2 = fast_omega(z * -clip_inv_diode_vt * sigma2 + c.rd_arg);
    node = (w2 - c.rd_base) * (c.rd_scale * sigma2) * c.r_rail + u + off;
    out = V;
  } else {
    out = y;
    node = x;
  }

  st.v_fb = out - node;
  st.v_leg = node - (c.a_leg * node + m);
  st.d_fb = k * st.v_fb - h_fb;
  st.d_leg = k * st.v_leg - h_leg;
  return out;
}
