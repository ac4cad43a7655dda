#include "tone_stage.h"

#include "fast_math.h"
#include "tone_stage_circuit.h"
#include "recompute.h"

namespace {

using namespace tone_circuit;

// The prewarp frequency along the taper, its pieces in tone_stage_circuit.h.
float taper(float t) {
  if (t <= taper_low_end) return taper_low(t);
  if (t <= taper_mid_end) return taper_mid(t);
  return fast_pow2(taper_high_exponent(t)) + taper_high_offset;
}

void update_tone_values(tone_stage *s) {
  float t = s->tone_s;
  s->Ga = fast_rcp(pot_ohms - t * pot_ohms);
  s->Gb = fast_rcp(t * pot_ohms);
  s->Gsum = s->Gb + s->Ga;
  s->out_u = -r_1k * s->Ga;
  s->out_v = 1.0f - s->out_u;
  s->g_mid = s->Gb + g_1k_10k;
  s->fp = s->C_t_rcp * (taper(t) * c_nominal);
  s->k_t = bilinear_constant(s->fp, s->inv_os_rate, s->limit);
}

// The network's three node equations with each capacitor replaced by its
// trapezoidal companion: a conductance G = k_t·C_t beside a current that
// carries the capacitor's history. Solved by elimination in a fixed order:
// y1, y2 and y3 are the reciprocals of the three pivots, and a … c_g the
// products of conductances and pivots by which
// each sample's step combines the input, the history currents and the node
// voltages, so the step itself needs no division.
void compute_coefficients(tone_stage *s) {
  float G = s->k_t * s->C_t;  // companion conductance of each capacitor
  float y1 = fast_rcp(G + s->Gsum);
  s->a = s->Gsum * y1;
  s->b = G * y1;
  s->c = y1 * s->C_t;
  float y2 = fast_rcp((G - s->b * G) + g_220);
  s->d = G * y2;
  s->e = s->a * s->d;
  float y3 = fast_rcp((G - (s->e * s->b + s->a) * s->Gb) + s->g_mid);
  s->c_u = -s->C_t * y2;
  s->c_x = g_1k * y3;
  s->c_h = s->C_t * y3;
  s->c_g = s->Gb * y3;
}

}  // namespace

void tone_stage_init(tone_stage *s) {
  smoother_settings_init(&s->smoothing, inv_two_pi * fast_rcp(0.005f), 0.001f);  // 5 ms
  // fast_rcp(1) is 0.9999879 (the seed's error after two Newton steps), so
  // C_t is 2.19997e-7 F rather than 220 nF. The model defines it so, and the
  // outputs keep its bits; the prewarp frequency fast_rcp(C_t)·(taper·2.2e-7)
  // is then taper(t)·1.0000085 Hz, the capacitance cancelling out of the
  // prewarp frequency as intended.
  s->C_t = fast_rcp(1.0f) * c_nominal;
  s->C_t_rcp = fast_rcp(s->C_t);
}

void tone_stage_set_rate(tone_stage *s, float os_rate) {
  s->inv_os_rate = 1.0f / os_rate;
  s->limit = 0.499f * os_rate;
  smoother_settings_set_rate(&s->smoothing, os_rate);
  s->coefficients_stale = true;
}

void tone_stage_set_target(tone_stage *s, float tone_amount) {
  s->tone_amount = tone_amount;
  s->coefficients_stale = true;  // checked, with tone_s, at the next step
}

void tone_stage_reset(tone_stage *s, tone_state *state) {
  s->tone_s = s->tone_amount;
  update_tone_values(s);
  s->coefficients_stale = true;
  *state = tone_state{};
}

// While tone_s moves, every step updates the tone-dependent values and the
// coefficients; afterwards they hold.
void tone_stage_advance(tone_stage *s) {
  bool moved = !(s->tone_s == s->tone_amount);
  if (moved) {
    s->tone_s = smoother_step_absolute(s->tone_s, s->tone_amount, &s->smoothing);
    update_tone_values(s);
  }
  compute_coefficients(s);
  s->coefficients_stale = recompute_always || moved;
}

void tone_stage_process(tone_stage *s, tone_state *state, float *x, uint32_t count) {
  tone_state st = *state;
  uint32_t j = 0;
  for (; j < count && s->coefficients_stale; ++j) {
    tone_stage_advance(s);
    x[j] = tone_stage_solve(*s, st, x[j]);
  }
  if (j < count) {
    const tone_stage settled = *s;
    for (; j < count; ++j) x[j] = tone_stage_solve(settled, st, x[j]);
  }
  *state = st;
}
