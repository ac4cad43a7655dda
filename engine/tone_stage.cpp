#include "tone_stage.h"

#include "fast_math.h"
#include "fast_math_lanes.h"
#include "recompute.h"

// The network: two equal 220 nF capacitors, a 20 kΩ tone potentiometer split
// into 20 kΩ·t and 20 kΩ·(1 − t), and fixed 220 Ω, 1 kΩ and 10 kΩ legs. The
// output is (1 + 1 kΩ·Ga)·v − 1 kΩ·Ga·U from the node voltages v and U.
namespace {

constexpr float pot_ohms = 20000.0f;    // tone potentiometer, 20 kΩ
constexpr float g_220 = 0.0045454544f;  // 1/220 Ω
constexpr float g_1k = 0.001f;          // 1/1 kΩ
constexpr float g_1k_10k = 0.0011f;     // 1/1 kΩ + 1/10 kΩ
constexpr float r_1k = 1000.0f;         // output divider, 1 kΩ
constexpr float c_nominal = 2.2e-7f;    // 220 nF, the two tone capacitors

// The frequency (Hz) at which the trapezoidal rule is prewarped, fitted to
// the network's response along the potentiometer.
// Three fitted pieces: a cubic from 377 Hz at t = 0 to 1022 Hz at t = 0.75, a
// second cubic that meets it there and reaches 1354 Hz at t = 0.9, and
// 2^(61.54·t − 49.60) + 1298.7 Hz, which meets that and climbs to 5233 Hz at
// t = 1, as the 20 kΩ·(1 − t) leg shrinks towards nothing.
float taper(float t) {
  if (t <= 0.75f) return ((2204.8f * t - 3200.0f) * t + 2019.8f) * t + 377.0f;
  if (t <= 0.9f) return ((54666.668f * t - 124600.0f) * t + 95873.336f) * t - 23858.0f;
  return fast_pow2(61.5378723f * t - 49.5959969f) + 1298.74292f;
}

void update_tone_values(tone_stage *s) {
  float t = s->tone_s;
  s->Ga = fast_rcp(pot_ohms - t * pot_ohms);
  s->Gb = fast_rcp(t * pot_ohms);
  s->Gsum = s->Gb + s->Ga;
  s->out_u = -r_1k * s->Ga;
  s->out_v = 1.0f - s->out_u;
  s->g_mid = s->Gb + g_1k_10k;
  s->fp = fast_rcp(s->C_t) * (taper(t) * c_nominal);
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

// Preparing a group's coefficients in phases (stage_group): update_tone_values
// and compute_coefficients lane by lane, one lane a step, with the same
// operations, both sides of taper's branches computed. The lane functions
// (fast_math_lanes.h) are all inlined, so no vector crosses a call; they are
// compiled where their templates are instantiated, at the end of this file:
// the warning stays off to the end.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef lanes8 group_lanes;  // one lane a step of a group
static_assert(lane_traits<group_lanes>::count == int(stage_group), "a group is one set of lanes");

// tone_s runs ahead over the group, its flag following tone_stage_advance;
// then the first tone-dependent values. Every step's values are computed
// (those advance would skip have the bits of the step before).
[[gnu::always_inline]] inline void phase_smooth(tone_stage *s, tone_pipeline *p, tone_batch *b) {
  if (!s->coefficients_stale) {
    p->moving = false;
    const uint32_t i = stage_still_slot;
    b->k_t[i] = s->k_t, b->a[i] = s->a, b->b[i] = s->b, b->c[i] = s->c, b->d[i] = s->d, b->e[i] = s->e;
    b->c_u[i] = s->c_u, b->c_x[i] = s->c_x, b->c_h[i] = s->c_h, b->c_g[i] = s->c_g;
    b->out_v[i] = s->out_v, b->out_u[i] = s->out_u;
    return;
  }
  p->moving = true;
  for (uint32_t i = 0; i < stage_group; ++i) {
    if (i < p->count && s->coefficients_stale) {
      bool moved = !(s->tone_s == s->tone_amount);
      if (moved) s->tone_s = smoother_step_absolute(s->tone_s, s->tone_amount, &s->smoothing);
      s->coefficients_stale = moved;
    }
    p->t[i] = s->tone_s;  // past count: copies of the last step
  }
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
[[gnu::always_inline]] inline void phase_taper(const tone_stage *s, tone_pipeline *p) {
  group_lanes t = lanes_load<group_lanes>(p->t);
  group_lanes low = ((2204.8f * t - 3200.0f) * t + 2019.8f) * t + 377.0f;
  group_lanes mid = ((54666.668f * t - 124600.0f) * t + 95873.336f) * t - 23858.0f;
  group_lanes high = lanes_pow2(61.5378723f * t - 49.5959969f) + 1298.74292f;
  group_lanes taper = lanes_select(t <= 0.75f, low, lanes_select(t <= 0.9f, mid, high));
  group_lanes fp = lanes_rcp(group_lanes{} + s->C_t) * (taper * c_nominal);
  group_lanes w = lanes_select(s->limit < fp, group_lanes{} + s->limit, fp) * 3.1415927f;
  lanes_store(p->fp, fp), lanes_store(p->w, w);
  lanes_store(p->tt, s->inv_os_rate * w * inv_two_pi);
}

[[gnu::always_inline]] inline void phase_sine(tone_pipeline *p) {
  group_lanes t = lanes_load<group_lanes>(p->tt);
  lanes_store(p->sn, lanes_sin2pi(t));
  lanes_store(p->cs, lanes_sin2pi(t + 0.25f));
}

// compute_coefficients, lane by lane, in two phases.
[[gnu::always_inline]] inline void phase_first(const tone_stage *s, tone_pipeline *p, tone_batch *b) {
  group_lanes w = lanes_load<group_lanes>(p->w);
  group_lanes k_t =
      (w + w) * lanes_rcp(lanes_load<group_lanes>(p->sn) * lanes_rcp(lanes_load<group_lanes>(p->cs)));
  group_lanes G = k_t * s->C_t, Gsum = lanes_load<group_lanes>(p->Gsum);
  group_lanes y1 = lanes_rcp(G + Gsum);
  lanes_store(b->k_t + p->first, k_t), lanes_store(b->a + p->first, Gsum * y1),
      lanes_store(b->b + p->first, G * y1), lanes_store(b->c + p->first, y1 * s->C_t);
}

// The last phase also leaves the group's last values in the stage.
[[gnu::always_inline]] inline void phase_second(tone_stage *s, tone_pipeline *p, tone_batch *b) {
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
  const uint32_t l = p->count - 1;
  s->Ga = p->Ga[l], s->Gb = p->Gb[l], s->Gsum = p->Gsum[l], s->g_mid = p->g_mid[l], s->fp = p->fp[l];
  const uint32_t at = p->first + l;  // the group's last step
  s->out_v = b->out_v[at], s->out_u = b->out_u[at], s->k_t = b->k_t[at];
  s->a = b->a[at], s->b = b->b[at], s->c = b->c[at], s->d = b->d[at], s->e = b->e[at];
  s->c_u = b->c_u[at], s->c_x = b->c_x[at], s->c_h = b->c_h[at], s->c_g = b->c_g[at];
}

[[gnu::always_inline]] inline void phase(tone_stage *s, tone_pipeline *p, tone_batch *b, int n) {
  if (n == 0) return phase_smooth(s, p, b);
  if (!p->moving) return;
  switch (n) {
    case 1: return phase_taper(s, p);
    case 2: return phase_sine(p);
    case 3: return phase_first(s, p, b);
    default: return phase_second(s, p, b);
  }
}

void phase_sse2(tone_stage *s, tone_pipeline *p, tone_batch *b, int n) { phase(s, p, b, n); }
[[gnu::target("avx")]] void phase_avx(tone_stage *s, tone_pipeline *p, tone_batch *b, int n) {
  phase(s, p, b, n);
}
[[gnu::target("avx2")]] void phase_avx2(tone_stage *s, tone_pipeline *p, tone_batch *b, int n) {
  phase(s, p, b, n);
}

}  // namespace

void tone_stage_prepare(tone_stage *s, tone_pipeline *p, tone_batch *b, int n, vector_isa isa) {
  switch (isa) {
    case vector_isa::avx2: return phase_avx2(s, p, b, n);
    case vector_isa::avx: return phase_avx(s, p, b, n);
    default: return phase_sse2(s, p, b, n);
  }
}

void tone_stage_init(tone_stage *s) {
  smoother_settings_init(&s->smoothing, inv_two_pi * fast_rcp(0.005f), 0.001f);  // 5 ms
  // fast_rcp(1) is 0.9999879 (the seed's error after two Newton steps), so
  // C_t is 2.19997e-7 F rather than 220 nF. The model defines it so, and the
  // outputs keep its bits; update_tone_values' fast_rcp(C_t)·(taper·2.2e-7)
  // is then taper(t)·1.0000085 Hz, the capacitance cancelling out of the
  // prewarp frequency as intended.
  s->C_t = fast_rcp(1.0f) * c_nominal;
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
