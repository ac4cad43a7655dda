// The eight resampler sections as a wavefront: at each step section i works
// on the sample section i − 1 finished at the step before, so all eight run
// side by side in vector lanes. Each lane rounds as the scalar section does
// and every section still sees its samples in order, so a run gives the same
// bits as samples passed one at a time through all eight sections; the last
// section's output trails the input by seven steps.
#pragma once

#include <cstdint>
#include <emmintrin.h>

#include "resampler.h"

static_assert(resampler_sections == 8, "a wavefront is two 4-lane vectors or one 8-lane vector");

// SSE2: sections 0-3 and 4-7 in two vectors.
struct wavefront {
  __m128 b0a, b0b, b1a, b1b, pa, pb, qa, qb;  // coefficients, sections 0-3 and 4-7
  __m128 z1a, z1b, z2a, z2b;                  // the sections' memories
  __m128 ya, yb;                              // every section's output at the last step
};

inline __m128 wavefront_shift_up(__m128 v) {
  return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4));
}
inline __m128 wavefront_lane_3(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)); }

inline void wavefront_load(wavefront &w, const resampler *r, const resampler_state *s) {
  w.b0a = _mm_loadu_ps(r->b0), w.b0b = _mm_loadu_ps(r->b0 + 4);
  w.b1a = _mm_loadu_ps(r->b1), w.b1b = _mm_loadu_ps(r->b1 + 4);
  w.pa = _mm_loadu_ps(r->p), w.pb = _mm_loadu_ps(r->p + 4);
  w.qa = _mm_loadu_ps(r->q), w.qb = _mm_loadu_ps(r->q + 4);
  w.z1a = _mm_loadu_ps(s->z1), w.z1b = _mm_loadu_ps(s->z1 + 4);
  w.z2a = _mm_loadu_ps(s->z2), w.z2b = _mm_loadu_ps(s->z2 + 4);
  w.ya = w.yb = _mm_setzero_ps();
}

inline void wavefront_store(const wavefront &w, resampler_state *s) {
  _mm_storeu_ps(s->z1, w.z1a);
  _mm_storeu_ps(s->z1 + 4, w.z1b);
  _mm_storeu_ps(s->z2, w.z2a);
  _mm_storeu_ps(s->z2 + 4, w.z2b);
}

// One step with every section at work: section 0 takes in. Returns the last
// section's output. Each section computes y = z1 + b0·x, z1 = (b1·x + p·y) +
// z2, z2 = q·y + b0·x.
[[gnu::always_inline]] inline float wavefront_step(wavefront &w, float in) {
  __m128 xa = _mm_move_ss(wavefront_shift_up(w.ya), _mm_set_ss(in));
  __m128 xb = _mm_move_ss(wavefront_shift_up(w.yb), wavefront_lane_3(w.ya));
  __m128 fa = _mm_mul_ps(w.b0a, xa), fb = _mm_mul_ps(w.b0b, xb);
  w.ya = _mm_add_ps(w.z1a, fa);
  w.yb = _mm_add_ps(w.z1b, fb);
  w.z1a = _mm_add_ps(_mm_add_ps(_mm_mul_ps(w.b1a, xa), _mm_mul_ps(w.pa, w.ya)), w.z2a);
  w.z1b = _mm_add_ps(_mm_add_ps(_mm_mul_ps(w.b1b, xb), _mm_mul_ps(w.pb, w.yb)), w.z2b);
  w.z2a = _mm_add_ps(_mm_mul_ps(w.qa, w.ya), fa);
  w.z2b = _mm_add_ps(_mm_mul_ps(w.qb, w.yb), fb);
  return _mm_cvtss_f32(wavefront_lane_3(w.yb));
}

// A step while the front fills or drains: only sections first to last hold a
// sample; the others keep their memories.
inline float wavefront_step_sections(wavefront &w, float in, int32_t first, int32_t last) {
  const __m128i lane_a = _mm_setr_epi32(0, 1, 2, 3), lane_b = _mm_setr_epi32(4, 5, 6, 7);
  const __m128i below = _mm_set1_epi32(first - 1), above = _mm_set1_epi32(last + 1);
  __m128 keep_a =
      _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(lane_a, below), _mm_cmplt_epi32(lane_a, above)));
  __m128 keep_b =
      _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(lane_b, below), _mm_cmplt_epi32(lane_b, above)));
  __m128 z1a = w.z1a, z1b = w.z1b, z2a = w.z2a, z2b = w.z2b;
  float out = wavefront_step(w, in);
  w.z1a = _mm_or_ps(_mm_and_ps(keep_a, w.z1a), _mm_andnot_ps(keep_a, z1a));
  w.z1b = _mm_or_ps(_mm_and_ps(keep_b, w.z1b), _mm_andnot_ps(keep_b, z1b));
  w.z2a = _mm_or_ps(_mm_and_ps(keep_a, w.z2a), _mm_andnot_ps(keep_a, z2a));
  w.z2b = _mm_or_ps(_mm_and_ps(keep_b, w.z2b), _mm_andnot_ps(keep_b, z2b));
  return out;
}

// All eight sections in one 8-lane vector of the compiler's generic vector
// type: compiled for AVX it is one 256-bit register; compiled for SSE2 the
// compiler splits every operation into two 4-lane ones. The same lane-wise
// arithmetic as the SSE2 form, in the same order.
typedef float wavefront_lanes __attribute__((vector_size(32)));
typedef int32_t wavefront_mask __attribute__((vector_size(32)));

struct wavefront_wide {
  wavefront_lanes b0, b1, p, q;  // coefficients
  wavefront_lanes z1, z2;        // the sections' memories
  wavefront_lanes y;             // every section's output at the last step
};

// Vectors travel by reference only: how a 32-byte vector is passed by value
// differs between code built with and without AVX.
[[gnu::always_inline]] inline void wavefront_load(wavefront_wide &w, const resampler *r,
                                                  const resampler_state *s) {
  __builtin_memcpy(&w.b0, r->b0, sizeof w.b0);
  __builtin_memcpy(&w.b1, r->b1, sizeof w.b1);
  __builtin_memcpy(&w.p, r->p, sizeof w.p);
  __builtin_memcpy(&w.q, r->q, sizeof w.q);
  __builtin_memcpy(&w.z1, s->z1, sizeof w.z1);
  __builtin_memcpy(&w.z2, s->z2, sizeof w.z2);
  w.y = wavefront_lanes{};
}

[[gnu::always_inline]] inline void wavefront_store(const wavefront_wide &w, resampler_state *s) {
  __builtin_memcpy(s->z1, &w.z1, sizeof w.z1);
  __builtin_memcpy(s->z2, &w.z2, sizeof w.z2);
}

[[gnu::always_inline]] inline float wavefront_step(wavefront_wide &w, float in) {
  wavefront_lanes fresh = wavefront_lanes{} + in;
  wavefront_lanes x = __builtin_shufflevector(w.y, fresh, 8, 0, 1, 2, 3, 4, 5, 6);
  wavefront_lanes f = w.b0 * x;
  w.y = w.z1 + f;
  w.z1 = (w.b1 * x + w.p * w.y) + w.z2;
  w.z2 = w.q * w.y + f;
  return w.y[7];
}

[[gnu::always_inline]] inline float wavefront_step_sections(wavefront_wide &w, float in, int32_t first,
                                                            int32_t last) {
  const wavefront_mask lane = {0, 1, 2, 3, 4, 5, 6, 7};
  wavefront_mask keep = (lane >= first) & (lane <= last);
  wavefront_mask z1 = (wavefront_mask)w.z1, z2 = (wavefront_mask)w.z2;
  float out = wavefront_step(w, in);
  w.z1 = (wavefront_lanes)((((wavefront_mask)w.z1) & keep) | (z1 & ~keep));
  w.z2 = (wavefront_lanes)((((wavefront_mask)w.z2) & keep) | (z2 & ~keep));
  return out;
}

// The step that takes input sample t (0 ≤ t < n + 7, with in = 0 from t = n
// on) of a run of n: full once the front has filled and until it drains.
// Returns the last section's output, sample t − 7 of the run from t = 7 on.
template <typename Front>
inline float wavefront_run_step(Front &w, float in, uint32_t t, uint32_t n) {
  if (t >= resampler_sections - 1 && t < n) return wavefront_step(w, in);
  int32_t first = int32_t(t) - int32_t(n) + 1;
  int32_t last = int32_t(t);
  return wavefront_step_sections(w, in, first < 0 ? 0 : first, last > 7 ? 7 : last);
}
