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

// update_tone_values and compute_coefficients for several steps at once: the
// same operations lane by lane, both sides of taper's branches computed (V:
// lanes4 or lanes8, fast_math_lanes.h, whose functions are all inlined, so no
// vector crosses a call).
// The lane functions are compiled where the templates below are instantiated,
// at the end of this file: the warning stays off from here to the end.
#pragma GCC diagnostic ignored "-Wpsabi"

template <typename V>
[[gnu::always_inline]] inline void tone_lanes(const tone_stage *s, V t, uint32_t g, tone_batch *b) {
  V Ga = lanes_rcp(pot_ohms - t * pot_ohms);
  V Gb = lanes_rcp(t * pot_ohms);
  V Gsum = Gb + Ga;
  V out_u = -r_1k * Ga;
  V out_v = 1.0f - out_u;
  V g_mid = Gb + g_1k_10k;
  V low = ((2204.8f * t - 3200.0f) * t + 2019.8f) * t + 377.0f;
  V mid = ((54666.668f * t - 124600.0f) * t + 95873.336f) * t - 23858.0f;
  V high = lanes_pow2(61.5378723f * t - 49.5959969f) + 1298.74292f;
  V taper = lanes_select(t <= 0.75f, low, lanes_select(t <= 0.9f, mid, high));
  V fp = lanes_rcp(V{} + s->C_t) * (taper * c_nominal);
  V k_t = lanes_bilinear_constant(fp, s->inv_os_rate, s->limit);

  V G = k_t * s->C_t;
  V y1 = lanes_rcp(G + Gsum);
  V a = Gsum * y1;
  V bb = G * y1;
  V c = y1 * s->C_t;
  V y2 = lanes_rcp((G - bb * G) + g_220);
  V d = G * y2;
  V e = a * d;
  V y3 = lanes_rcp((G - (e * bb + a) * Gb) + g_mid);
  lanes_store(b->c_u + g, -s->C_t * y2), lanes_store(b->c_x + g, g_1k * y3);
  lanes_store(b->c_h + g, s->C_t * y3), lanes_store(b->c_g + g, Gb * y3);
  lanes_store(b->k_t + g, k_t), lanes_store(b->a + g, a), lanes_store(b->b + g, bb), lanes_store(b->c + g, c);
  lanes_store(b->d + g, d), lanes_store(b->e + g, e), lanes_store(b->out_v + g, out_v), lanes_store(b->out_u + g, out_u);
  lanes_store(b->Ga + g, Ga), lanes_store(b->Gb + g, Gb), lanes_store(b->Gsum + g, Gsum);
  lanes_store(b->g_mid + g, g_mid), lanes_store(b->fp + g, fp);
}

// tone_s runs ahead over a group of lanes, its flag following
// tone_stage_advance, then the group's values follow while it goes on with
// the next group. Every step's values are computed (those advance would skip
// have the bits of the step before).
template <typename V>
[[gnu::always_inline]] inline void prepare_lanes(tone_stage *s, uint32_t count, tone_batch *b) {
  constexpr uint32_t L = lane_traits<V>::count;
  float t[L];
  for (uint32_t g = 0; g < count; g += L) {
    for (uint32_t i = 0; i < L; ++i) {
      if (g + i < count && s->coefficients_stale) {
        bool moved = !(s->tone_s == s->tone_amount);
        if (moved) s->tone_s = smoother_step_absolute(s->tone_s, s->tone_amount, &s->smoothing);
        s->coefficients_stale = moved;
      }
      t[i] = s->tone_s;  // past count: copies of the last step
    }
    tone_lanes(s, lanes_load<V>(t), g, b);
  }
  // The stage as the last step leaves it.
  const uint32_t l = count - 1;
  s->Ga = b->Ga[l], s->Gb = b->Gb[l], s->Gsum = b->Gsum[l], s->out_v = b->out_v[l], s->out_u = b->out_u[l];
  s->g_mid = b->g_mid[l], s->fp = b->fp[l], s->k_t = b->k_t[l];
  s->a = b->a[l], s->b = b->b[l], s->c = b->c[l], s->d = b->d[l], s->e = b->e[l];
  s->c_u = b->c_u[l], s->c_x = b->c_x[l], s->c_h = b->c_h[l], s->c_g = b->c_g[l];
}

void prepare_sse2(tone_stage *s, uint32_t count, tone_batch *b) { prepare_lanes<lanes4>(s, count, b); }

[[gnu::target("avx")]] void prepare_avx(tone_stage *s, uint32_t count, tone_batch *b) {
  prepare_lanes<lanes8>(s, count, b);
}

}  // namespace

bool tone_stage_prepare(tone_stage *s, uint32_t count, tone_batch *b, bool avx) {
  if (!s->coefficients_stale) {
    b->k_t[0] = s->k_t, b->a[0] = s->a, b->b[0] = s->b, b->c[0] = s->c, b->d[0] = s->d, b->e[0] = s->e;
    b->c_u[0] = s->c_u, b->c_x[0] = s->c_x, b->c_h[0] = s->c_h, b->c_g[0] = s->c_g;
    b->out_v[0] = s->out_v, b->out_u[0] = s->out_u;
    return false;
  }
  avx ? prepare_avx(s, count, b) : prepare_sse2(s, count, b);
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
