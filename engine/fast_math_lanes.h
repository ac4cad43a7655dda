// The fast approximations of fast_math.h on four floats at once, lane by
// lane with the same operations in the same order, so every lane has the bits
// the scalar function gives for it. Branches become selects: both sides are
// computed and the lane's side kept. For coefficient runs of many samples.
#pragma once

#include <cstdint>
#include <emmintrin.h>

#include "fast_math.h"

typedef float lanes __attribute__((vector_size(16)));
typedef uint32_t lane_bits __attribute__((vector_size(16)));
typedef int32_t lane_ints __attribute__((vector_size(16)));
typedef double lane_doubles __attribute__((vector_size(32)));

[[gnu::always_inline]] inline lanes lanes_from_bits(lane_bits b) { return (lanes)b; }
[[gnu::always_inline]] inline lane_bits lanes_bits(lanes x) { return (lane_bits)x; }
[[gnu::always_inline]] inline lanes lanes_all(float x) { return lanes{} + x; }

// a where the mask (all ones or zero per lane, as comparisons give) is set, else b.
[[gnu::always_inline]] inline lanes lanes_select(lane_ints mask, lanes a, lanes b) {
  return (lanes)(((lane_bits)mask & (lane_bits)a) | (~(lane_bits)mask & (lane_bits)b));
}

// Truncation toward zero as cvttss2si does it, lane by lane (INT32_MIN out of range).
[[gnu::always_inline]] inline lane_ints lanes_truncate(lanes x) { return (lane_ints)_mm_cvttps_epi32((__m128)x); }
[[gnu::always_inline]] inline lanes lanes_to_float(lane_ints n) { return (lanes)_mm_cvtepi32_ps((__m128i)n); }

[[gnu::always_inline]] inline lanes lanes_abs(lanes x) { return lanes_from_bits(lanes_bits(x) & 0x7FFFFFFFu); }

[[gnu::always_inline]] inline lanes lanes_rcp(lanes x) {
  lanes y = lanes_from_bits(0x7EF0E840u - lanes_bits(x));
  y = (y + y) - (x * y) * y;
  y = (y + y) - (x * y) * y;
  return y;
}

[[gnu::always_inline]] inline lanes lanes_pow2_scaled(lanes f, lanes c) {
  return ((0.07944154f * f + 0.22741129f) * f + 0.6931472f) * (f * c) + c;
}

[[gnu::always_inline]] inline lanes lanes_pow2(lanes x) {
  lane_bits n = (lane_bits)lanes_truncate(x) - (lanes_bits(x) >> 31);
  lanes f = x - lanes_to_float((lane_ints)n);
  lanes c = lanes_from_bits(n * 8388608u + 0x3F800000u);
  return lanes_select(x < -126.0f, lanes{}, lanes_pow2_scaled(f, c));
}

[[gnu::always_inline]] inline lanes lanes_ln_bracket(lanes x) {
  lane_bits bits = lanes_bits(x);
  lanes e = lanes_to_float((lane_ints)bits >> 23);
  lanes m = lanes_from_bits((bits & 0x007FFFFFu) | 0x3F800000u);
  return ((0.16404256f * m - 1.0988653f) * m + 3.148298f) * m + (e - 129.21347f);
}

[[gnu::always_inline]] inline lanes lanes_ln(lanes x) { return lanes_ln_bracket(x) * 0.6931472f; }

[[gnu::always_inline]] inline lanes lanes_omega(lanes x) {
  lanes cubic = ((-0.0013142931f * x + 0.047759313f) * x + 0.36319527f) * x + 0.63131833f;
  lanes asymptote = lanes_ln_bracket(x) * -0.6931472f + x;
  lanes w0 = lanes_select(x < -3.3414595f, lanes{}, lanes_select(x < 8.0f, cubic, asymptote));
  lanes p = lanes_pow2((x - w0) * 1.442695f);
  lanes w = w0 - lanes_rcp(1.0f + w0) * (w0 - p);
  return lanes_select(x >= 1e9f, x, w);
}

// float_integer_part: the lanes below 1 in magnitude keep only their sign,
// those from 2^23 on (and infinities, NaNs) are whole already, the rest are
// truncated exactly by the conversion.
[[gnu::always_inline]] inline lanes lanes_integer_part(lanes t) {
  lane_ints exponent = (lane_ints)((lanes_bits(t) >> 23) & 0xFFu);
  lanes truncated = lanes_to_float(lanes_truncate(lanes_select(exponent < 150, t, lanes{})));
  lanes sign_only = lanes_from_bits(lanes_bits(t) & 0x80000000u);
  return lanes_select(exponent >= 150, t, lanes_select(exponent < 127, sign_only, truncated));
}

[[gnu::always_inline]] inline lanes lanes_sin2pi(lanes t) {
  lanes q = lanes_integer_part(t);
  q = lanes_select((t < 0.0f) & (t - q < 0.0f), q - 1.0f, q);
  lanes r = t - q;
  lanes g = r + r - 1.0f;
  lanes l = lanes_abs((lanes_abs(g) + lanes_abs(g)) - 1.0f) * -1.5707964f + 1.5707964f;
  lanes p = (l * -0.11073982f - 0.05738534f) * (l * l) + l;
  return lanes_from_bits(lanes_bits(p) ^ (lanes_bits(-g) & 0x80000000u));
}

[[gnu::always_inline]] inline lanes lanes_tan2pi(lanes t) {
  return lanes_sin2pi(t) * lanes_rcp(lanes_sin2pi(t + 0.25f));
}

// fast_sqrt's exponent scaling picks one of three cases by s = (bits >> 26) &
// 0x38, its shifts counted modulo 32 as the processor counts them.
[[gnu::always_inline]] inline lanes lanes_sqrt(lanes x) {
  lane_bits s = (lanes_bits(x) >> 26) & 0x18u;
  lane_ints low = (lane_ints)(s == 0u), high = (lane_ints)(s == 24u);
  lane_bits up = ((lane_bits)low & 0x20000000u) | ((lane_bits)high & 0xE0000000u);
  lane_bits down = ((lane_bits)low & 0x10000000u) | ((lane_bits)high & 0xF0000000u);
  lanes xs = lanes_from_bits(lanes_bits(x) + up);
  lanes h = 0.5f * lanes_rcp(xs);
  lanes g = lanes_from_bits((((lanes_bits(xs) + 0xC07D5ED9u) >> 1) + 0x3F7D8FC7u) & 0x7FFFFFFFu);
  g = (0.5f - h * g * g) * g + g;
  g = (0.5f - h * g * g) * g + g;
  return lanes_from_bits(lanes_bits(g) - down);
}

[[gnu::always_inline]] inline lanes lanes_bilinear_constant(lanes fp, float inv_os_rate, float limit) {
  lanes w = lanes_select(limit < fp, lanes_all(limit), fp) * 3.1415927f;
  lanes t = inv_os_rate * w * inv_two_pi;
  return (w + w) * lanes_rcp(lanes_tan2pi(t));
}

// float(double(x)·d), the product in double precision rounded back to float.
[[gnu::always_inline]] inline lanes lanes_times_double(lanes x, double d) {
  lane_doubles wide = __builtin_convertvector(x, lane_doubles) * d;
  return __builtin_convertvector(wide, lanes);
}
