#include "resampler.h"

#include "fast_math.h"
#include "recompute.h"
#include "wavefront.h"

int32_t resampler_ratio_for_rate(float rate) {
  float x = 176400.0f / rate;
  float c = float_integer_part(x);
  if (c - x < 0.0f && !(x < 0.0f)) c = c + 1.0f;
  int32_t n = float_truncate(c);
  return n > resampler_max_ratio ? resampler_max_ratio : n;
}

// Places the stopband edge at v/2 of the base rate: 0.547 for R = 2 up to
// 0.615 for R = 16, a rational fit in R (v = (1.2456399·R − 0.83545053) /
// (R − 0.48647094)) that keeps 0.45 of the base rate within 0.8 dB and half
// the base rate at least 14 dB down for every ratio.
float resampler_edge(int32_t ratio) {
  float r = float(ratio);
  return fast_rcp(r - 0.48647094f) * (1.2456399f * r - 0.83545053f);
}

// Order-16 Chebyshev type II low-pass, 100 dB stopband: eight sections from
// the type I prototype poles sg ± j·s·cosh(μ), inverted, each with unity DC
// gain. 1.305446 and 0.83925736 stand for cosh(μ) and sinh(μ), μ ≈ asinh(1e5)/16.
void resampler_design(resampler *r, int32_t ratio, float edge) {
  int32_t R = ratio < 0 ? -ratio : ratio;
  r->ratio = ratio;
  float t = fast_tan2pi(((edge * 0.5f) / float(R)) * 3.1415927f * inv_two_pi);
  float W = t * t;
  for (int i = 0; i < resampler_sections; ++i) {
    float a = (float(2 * i) * 0.09817477f + 0.09817477f) * inv_two_pi;  // (2i+1)·π/32
    float sn = fast_sin2pi(a);
    float cs = fast_cos2pi(a);
    float norm = sn * sn + cs * cs;
    float K = norm < smallest_normal_float ? __builtin_inff() : 1.0f / fast_sqrt(norm);
    float s = sn * K;
    float U = 1.0f / s;
    float sg = K * cs * -0.83925736f;
    float O2 = (s * 1.305446f) * (s * 1.305446f);
    float U2 = U * U;
    float V = 1.0f / (((sg - t) * (sg - t) + O2) * U2);
    float U3 = U2 * V;
    r->b0[i] = V + W * U3;
    r->b1[i] = (W * U3 - V) * 2.0f;
    r->p[i] = ((sg * sg + O2) - W) * (U3 + U3);
    r->q[i] = ((t + sg) * (t + sg) + O2) * -U3;
  }
}

void resampler_reset(resampler_state *s) {
  for (int i = 0; i < resampler_sections; ++i) s->z1[i] = s->z2[i] = 0.0f;
  s->counter = 0;
}

namespace {

// One section, (b0 + b1·z⁻¹ + b0·z⁻²) / (1 − p·z⁻¹ − q·z⁻²) in transposed
// direct form II.
inline float section_step(const resampler *r, resampler_state *s, int i, float in) {
  float y = s->z1[i] + r->b0[i] * in;
  s->z1[i] = r->b1[i] * in + r->p[i] * y + s->z2[i];
  s->z2[i] = r->q[i] * y + r->b0[i] * in;
  return y;
}

}  // namespace

// The eight sections in series over a run of samples, in place: one sample
// at a time through all of them, or as a wavefront (the same bits).
static void resampler_filter(const resampler *r, resampler_state *s, float *x, uint32_t n) {
  if (recompute_always) {
    for (uint32_t k = 0; k < n; ++k) {
      for (int i = 0; i < resampler_sections; ++i) x[k] = section_step(r, s, i, x[k]);
    }
    return;
  }
  constexpr uint32_t lag = resampler_sections - 1;
  wavefront w;
  wavefront_load(w, r, s);
  for (uint32_t t = 0; t < n + lag; ++t) {
    float y = wavefront_run_step(w, t < n ? x[t] : 0.0f, t, n);
    if (t >= lag) x[t - lag] = y;
  }
  wavefront_store(w, s);
}

// Zero stuffing: the first sample of each group, scaled by R, carries its energy.
void resampler_stuff(const resampler *r, const float *in, uint32_t count, float *out) {
  const uint32_t R = uint32_t(r->ratio);
  for (uint32_t i = 0; i < count; ++i) {
    out[i * R] = in[i] * float(r->ratio);
    for (uint32_t k = 1; k < R; ++k) out[i * R + k] = 0.0f;
  }
}

void resampler_upsample(const resampler *r, resampler_state *s, const float *in, uint32_t count, float *out) {
  resampler_stuff(r, in, count, out);
  resampler_filter(r, s, out, count * uint32_t(r->ratio));
}

void resampler_downsample(const resampler *r, resampler_state *s, float *in, uint32_t count, float *out) {
  resampler_filter(r, s, in, count * uint32_t(-r->ratio));
  resampler_decimate(r, s, in, count, out);
}

// Every sample advances the filter; the one where the counter runs out is kept.
void resampler_decimate(const resampler *r, resampler_state *s, const float *in, uint32_t count, float *out) {
  const int32_t R = -r->ratio;
  int32_t counter = s->counter;
  for (uint32_t i = 0; i < count; ++i) {
    for (int32_t k = 0; k < R; ++k) {
      if (counter == 0) {
        out[i] = in[i * uint32_t(R) + uint32_t(k)];
        counter = R;
      }
      counter = counter - 1;
    }
  }
  s->counter = counter;
}
