#include "tone_stage.h"

#include "fast_math.h"
#include "fast_math_lanes.h"
#include "recompute.h"

// The network: two equal 220 nF capacitors, a 20 kΩ tone potentiometer split
// into 20 kΩ·t and 20 kΩ·(1 − t), and fixed 220 Ω, 1 kΩ and 10 kΩ legs. The
// output is (1 + 1 kΩ·Ga)·v − 1 kΩ·Ga·U from the node voltages v and U.
namespace {

constexpr float pot_ohms = 20000.0f;      // tone potentiometer, 20 kΩ
constexpr float g_220 = 0.0045454544f;    // 1/220 Ω
constexpr float g_1k = 0.001f;            // 1/1 kΩ
constexpr float g_1k_10k = 0.0011f;       // 1/1 kΩ + 1/10 kΩ
constexpr float r_1k = 1000.0f;           // output divider, 1 kΩ
constexpr float c_nominal = 2.2e-7f;      // 220 nF, the two tone capacitors

// The frequency (Hz) at which the trapezoidal rule is prewarped, fitted to
// the network's response along the potentiometer.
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

// update_tone_values and compute_coefficients, four steps at once: the same
// operations lane by lane, both sides of taper's branches computed.
struct tone_lanes {
  lanes Ga, Gb, Gsum, out_v, out_u, g_mid, fp, k_t, a, b, c, d, e, c_u, c_x, c_h, c_g;
};

[[gnu::always_inline]] inline tone_lanes tone_values_lanes(const tone_stage *s, lanes t) {
  tone_lanes v;
  v.Ga = lanes_rcp(pot_ohms - t * pot_ohms);
  v.Gb = lanes_rcp(t * pot_ohms);
  v.Gsum = v.Gb + v.Ga;
  v.out_u = -r_1k * v.Ga;
  v.out_v = 1.0f - v.out_u;
  v.g_mid = v.Gb + g_1k_10k;
  lanes low = ((2204.8f * t - 3200.0f) * t + 2019.8f) * t + 377.0f;
  lanes mid = ((54666.668f * t - 124600.0f) * t + 95873.336f) * t - 23858.0f;
  lanes high = lanes_pow2(61.5378723f * t - 49.5959969f) + 1298.74292f;
  lanes taper = lanes_select(t <= 0.75f, low, lanes_select(t <= 0.9f, mid, high));
  v.fp = fast_rcp(s->C_t) * (taper * c_nominal);
  v.k_t = lanes_bilinear_constant(v.fp, s->inv_os_rate, s->limit);

  lanes G = v.k_t * s->C_t;
  lanes y1 = lanes_rcp(G + v.Gsum);
  v.a = v.Gsum * y1;
  v.b = G * y1;
  v.c = y1 * s->C_t;
  lanes y2 = lanes_rcp((G - v.b * G) + g_220);
  v.d = G * y2;
  v.e = v.a * v.d;
  lanes y3 = lanes_rcp((G - (v.e * v.b + v.a) * v.Gb) + v.g_mid);
  v.c_u = -s->C_t * y2;
  v.c_x = g_1k * y3;
  v.c_h = s->C_t * y3;
  v.c_g = v.Gb * y3;
  return v;
}

inline lanes lanes_load(const float *p) {
  lanes v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

inline void lanes_store(float *p, lanes v) { __builtin_memcpy(p, &v, sizeof v); }

}  // namespace

bool tone_stage_prepare(tone_stage *s, uint32_t count, tone_batch *b) {
  if (!s->coefficients_stale) {
    b->k_t[0] = s->k_t, b->a[0] = s->a, b->b[0] = s->b, b->c[0] = s->c, b->d[0] = s->d, b->e[0] = s->e;
    b->c_u[0] = s->c_u, b->c_x[0] = s->c_x, b->c_h[0] = s->c_h, b->c_g[0] = s->c_g;
    b->out_v[0] = s->out_v, b->out_u[0] = s->out_u;
    return false;
  }
  // tone_s runs ahead, its flag following tone_stage_advance; every step's
  // values are computed below (those advance would skip have the bits of the
  // step before).
  constexpr uint32_t L = 4;
  float t[stage_batch];
  for (uint32_t i = 0; i < count; ++i) {
    if (s->coefficients_stale) {
      bool moved = !(s->tone_s == s->tone_amount);
      if (moved) s->tone_s = smoother_step_absolute(s->tone_s, s->tone_amount, &s->smoothing);
      s->coefficients_stale = moved;
    }
    t[i] = s->tone_s;
  }
  const uint32_t groups = (count + L - 1) / L;
  for (uint32_t i = count; i < groups * L; ++i) t[i] = t[count - 1];
  tone_lanes v{};
  for (uint32_t g = 0; g < groups * L; g += L) {
    v = tone_values_lanes(s, lanes_load(t + g));
    lanes_store(b->k_t + g, v.k_t), lanes_store(b->a + g, v.a), lanes_store(b->b + g, v.b);
    lanes_store(b->c + g, v.c), lanes_store(b->d + g, v.d), lanes_store(b->e + g, v.e);
    lanes_store(b->c_u + g, v.c_u), lanes_store(b->c_x + g, v.c_x), lanes_store(b->c_h + g, v.c_h);
    lanes_store(b->c_g + g, v.c_g), lanes_store(b->out_v + g, v.out_v), lanes_store(b->out_u + g, v.out_u);
  }
  // The stage as the last step leaves it (its lane in the last group).
  const uint32_t lane = (count - 1) % L;
  s->Ga = v.Ga[lane], s->Gb = v.Gb[lane], s->Gsum = v.Gsum[lane], s->out_v = v.out_v[lane];
  s->out_u = v.out_u[lane], s->g_mid = v.g_mid[lane], s->fp = v.fp[lane], s->k_t = v.k_t[lane];
  s->a = v.a[lane], s->b = v.b[lane], s->c = v.c[lane], s->d = v.d[lane], s->e = v.e[lane];
  s->c_u = v.c_u[lane], s->c_x = v.c_x[lane], s->c_h = v.c_h[lane], s->c_g = v.c_g[lane];
  return true;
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
