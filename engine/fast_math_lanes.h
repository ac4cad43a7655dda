// The fast approximations of fast_math.h on several floats at once, lane by
// lane with the same operations in the same order, so every lane has the bits
// the scalar function gives for it. Branches become selects: both sides are
// computed and the lane's side kept. For the coefficients of many steps.
//
// V is lanes4 (SSE2) or lanes8 (one AVX register; only inside functions
// compiled for AVX). Every function here is inlined into its caller, so no
// vector is ever passed in a call, and the calling convention GCC warns
// about (-Wpsabi) never applies: files using lanes8 say so around their code.
#pragma once

#include <cstdint>
#include <emmintrin.h>

#include "fast_math.h"

typedef float lanes4 __attribute__((vector_size(16)));
typedef float lanes8 __attribute__((vector_size(32)));

template <typename V>
struct lane_traits;

template <>
struct lane_traits<lanes4> {
  typedef uint32_t bits __attribute__((vector_size(16)));
  typedef int32_t ints __attribute__((vector_size(16)));
  static constexpr int count = 4;
};

template <>
struct lane_traits<lanes8> {
  typedef uint32_t bits __attribute__((vector_size(32)));
  typedef int32_t ints __attribute__((vector_size(32)));
  static constexpr int count = 8;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <typename V>
using lane_bits = typename lane_traits<V>::bits;
template <typename V>
using lane_ints = typename lane_traits<V>::ints;

template <typename V>
[[gnu::always_inline]] inline V lanes_from_bits(lane_bits<V> b) {
  return (V)b;
}
template <typename V>
[[gnu::always_inline]] inline lane_bits<V> lanes_bits(V x) {
  return (lane_bits<V>)x;
}

// a where the mask (all ones or zero per lane, as comparisons give) is set, else b.
template <typename V>
[[gnu::always_inline]] inline V lanes_select(lane_ints<V> mask, V a, V b) {
  return (V)(((lane_bits<V>)mask & lanes_bits(a)) | (~(lane_bits<V>)mask & lanes_bits(b)));
}

// A vector's four-lane parts, and a vector from them, by shuffles: a vector
// put together in memory from narrower stores would be loaded only once they
// had retired.
[[gnu::always_inline]] inline lanes4 lanes_part(lanes4 v, int) { return v; }
[[gnu::always_inline]] inline lanes4 lanes_part(lanes8 v, int part) {
  return part == 0 ? __builtin_shufflevector(v, v, 0, 1, 2, 3) : __builtin_shufflevector(v, v, 4, 5, 6, 7);
}
template <typename V>
[[gnu::always_inline]] inline V lanes_join(lanes4 low, lanes4 high) {
  if constexpr (sizeof(V) == sizeof(lanes4)) {
    return low;
  } else {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
  }
}
template <typename V>
constexpr int lanes_parts = sizeof(V) / sizeof(lanes4);

// Whether every lane of a mask is set, four lanes to a test. A select whose
// one side no lane takes can skip computing that side.
template <typename V>
[[gnu::always_inline]] inline bool lanes_all(lane_ints<V> mask) {
  int all = 0xF;
  for (int i = 0; i < lanes_parts<V>; ++i) all &= _mm_movemask_ps((__m128)lanes_part((V)mask, i));
  return all == 0xF;
}

// Truncation toward zero as cvttss2si does it, lane by lane (INT32_MIN out of
// range), four lanes to an instruction.
template <typename V>
[[gnu::always_inline]] inline lane_ints<V> lanes_truncate(V x) {
  lanes4 part[2] = {};
  for (int i = 0; i < lanes_parts<V>; ++i) part[i] = (lanes4)_mm_cvttps_epi32((__m128)lanes_part(x, i));
  return (lane_ints<V>)lanes_join<V>(part[0], part[1]);
}

template <typename V>
[[gnu::always_inline]] inline V lanes_to_float(lane_ints<V> n) {
  return __builtin_convertvector(n, V);
}

template <typename V>
[[gnu::always_inline]] inline V lanes_abs(V x) {
  return lanes_from_bits<V>(lanes_bits(x) & 0x7FFFFFFFu);
}

template <typename V>
[[gnu::always_inline]] inline V lanes_rcp(V x) {
  V y = lanes_from_bits<V>(0x7EF0E840u - lanes_bits(x));
  y = (y + y) - (x * y) * y;
  y = (y + y) - (x * y) * y;
  return y;
}

template <typename V>
[[gnu::always_inline]] inline V lanes_pow2_scaled(V f, V c) {
  return ((0.07944154f * f + 0.22741129f) * f + 0.6931472f) * (f * c) + c;
}

template <typename V>
[[gnu::always_inline]] inline V lanes_pow2(V x) {
  lane_bits<V> n = (lane_bits<V>)lanes_truncate(x) - (lanes_bits(x) >> 31);
  V f = x - lanes_to_float<V>((lane_ints<V>)n);
  V c = lanes_from_bits<V>(n * 8388608u + 0x3F800000u);
  return lanes_select(x < -126.0f, V{}, lanes_pow2_scaled(f, c));
}

template <typename V>
[[gnu::always_inline]] inline V lanes_ln_bracket(V x) {
  lane_bits<V> bits = lanes_bits(x);
  V e = lanes_to_float<V>((lane_ints<V>)bits >> 23);
  V m = lanes_from_bits<V>((bits & 0x007FFFFFu) | 0x3F800000u);
  return ((0.16404256f * m - 1.0988653f) * m + 3.148298f) * m + (e - 129.21347f);
}

template <typename V>
[[gnu::always_inline]] inline V lanes_ln(V x) {
  return lanes_ln_bracket(x) * 0.6931472f;
}

template <typename V>
[[gnu::always_inline]] inline V lanes_omega(V x) {
  const lane_ints<V> low = x < -3.3414595f, middle = x < 8.0f;  // a NaN lane takes the asymptote
  V w0{};
  if (!lanes_all<V>(low)) {
    V cubic = ((-0.0013142931f * x + 0.047759313f) * x + 0.36319527f) * x + 0.63131833f;
    if (!lanes_all<V>(middle)) cubic = lanes_select(middle, cubic, lanes_ln_bracket(x) * -0.6931472f + x);
    w0 = lanes_select(low, V{}, cubic);
  }
  V p = lanes_pow2((x - w0) * 1.442695f);
  V w = w0 - lanes_rcp(1.0f + w0) * (w0 - p);
  return lanes_select(x >= 1e9f, x, w);
}

// float_integer_part: lanes below 1 in magnitude keep only their sign, those
// from 2^23 on (and infinities, NaNs) are whole already, the rest are
// truncated exactly by the conversion.
template <typename V>
[[gnu::always_inline]] inline V lanes_integer_part(V t) {
  lane_ints<V> exponent = (lane_ints<V>)((lanes_bits(t) >> 23) & 0xFFu);
  V sign_only = lanes_from_bits<V>(lanes_bits(t) & 0x80000000u);
  if (lanes_all<V>(exponent < 127)) return sign_only;
  V truncated = lanes_to_float<V>(lanes_truncate(lanes_select(exponent < 150, t, V{})));
  return lanes_select(exponent >= 150, t, lanes_select(exponent < 127, sign_only, truncated));
}

template <typename V>
[[gnu::always_inline]] inline V lanes_sin2pi(V t) {
  V q = lanes_integer_part(t);
  q = lanes_select((t < 0.0f) & (t - q < 0.0f), q - 1.0f, q);
  V r = t - q;
  V g = r + r - 1.0f;
  V l = lanes_abs((lanes_abs(g) + lanes_abs(g)) - 1.0f) * -1.5707964f + 1.5707964f;
  V p = (l * -0.11073982f - 0.05738534f) * (l * l) + l;
  return lanes_from_bits<V>(lanes_bits(p) ^ (lanes_bits(-g) & 0x80000000u));
}

// fast_sqrt's exponent scaling picks one of three cases by s = (bits >> 26) &
// 0x38, its shifts counted modulo 32 as the processor counts them.
template <typename V>
[[gnu::always_inline]] inline V lanes_sqrt(V x) {
  lane_bits<V> s = (lanes_bits(x) >> 26) & 0x18u;
  lane_bits<V> low = (lane_bits<V>)(s == 0u), high = (lane_bits<V>)(s == 24u);
  lane_bits<V> up = (low & 0x20000000u) | (high & 0xE0000000u);
  lane_bits<V> down = (low & 0x10000000u) | (high & 0xF0000000u);
  V xs = lanes_from_bits<V>(lanes_bits(x) + up);
  V h = 0.5f * lanes_rcp(xs);
  V g = lanes_from_bits<V>((((lanes_bits(xs) + 0xC07D5ED9u) >> 1) + 0x3F7D8FC7u) & 0x7FFFFFFFu);
  g = (0.5f - h * g * g) * g + g;
  g = (0.5f - h * g * g) * g + g;
  return lanes_from_bits<V>(lanes_bits(g) - down);
}

// bilinear_constant in the pieces that a group's preparation spreads over
// its phases: the angle w and the turns t whose tangent it takes; then, from
// the sine and cosine of t (lanes_sin2pi of t and of t + 1/4), the constant.
template <typename V>
[[gnu::always_inline]] inline V lanes_bilinear_angle(V fp, float limit) {
  return lanes_select(limit < fp, V{} + limit, fp) * 3.1415927f;
}
template <typename V>
[[gnu::always_inline]] inline V lanes_bilinear_turns(V w, float inv_os_rate) {
  return inv_os_rate * w * inv_two_pi;
}
template <typename V>
[[gnu::always_inline]] inline V lanes_bilinear_constant(V w, V sine, V cosine) {
  return (w + w) * lanes_rcp(sine * lanes_rcp(cosine));
}

// float(double(x)·d), the product in double precision rounded back to float.
template <typename V>
[[gnu::always_inline]] inline V lanes_times_double(V x, double d) {
  const __m128d factor = _mm_set1_pd(d);
  lanes4 part[2] = {};
  for (int i = 0; i < lanes_parts<V>; ++i) {
    const __m128 p = (__m128)lanes_part(x, i);
    __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(p), factor));
    __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(p, p)), factor));
    part[i] = (lanes4)_mm_movelh_ps(low, high);
  }
  return lanes_join<V>(part[0], part[1]);
}

template <typename V>
[[gnu::always_inline]] inline V lanes_load(const float *p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <typename V>
[[gnu::always_inline]] inline void lanes_store(float *p, V v) {
  __builtin_memcpy(p, &v, sizeof v);
}

#pragma GCC diagnostic pop
