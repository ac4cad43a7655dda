// The engine's own approximations of every transcendental function it uses,
// built from bit manipulation, short polynomials and Newton steps. They are
// part of the sound: filter corners, curves and the clipping solution come out
// exactly as these make them. All evaluate in 32-bit floats in the order
// written; pure functions, safe on any thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

// 1/(2π) as a float: turns per radian, and the 1/(2π) of every corner formula.
constexpr float inv_two_pi = 0.15915494f;
// 2^-126, the smallest normal float: below it fast_sqrt's exponent scaling and
// fast_rcp's seed no longer hold, and flush-to-zero makes values 0.
constexpr float smallest_normal_float = 1.17549435e-38f;

inline uint32_t float_bits(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline float float_from_bits(uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

inline float float_abs(float x) { return float_from_bits(float_bits(x) & 0x7FFFFFFFu); }

// Truncation toward zero as the processor does it: NaN and out-of-range
// values give INT32_MIN instead of undefined behaviour.
inline int32_t float_truncate(float x) { return _mm_cvttss_si32(_mm_set_ss(x)); }

// x with its fraction bits cleared (toward zero; +0 or -0 below 1 in magnitude).
inline float float_integer_part(float x) {
  uint32_t bits = float_bits(x);
  int32_t exponent = int32_t((bits >> 23) & 0xFF);
  int32_t k = 150 - exponent;
  if (k < 0) k = 0;
  if (k > 23) k = 23;
  uint32_t mask = exponent >= 127 ? (0xFFFFFFFFu << k) : 0x80000000u;
  return float_from_bits(bits & mask);
}

// Reciprocal: a magic seed and two Newton steps. fast_rcp(0) is +infinity.
// The seed subtracts the bits from a constant, which negates the exponent
// (Blinn, "Floating-point tricks", IEEE CG&A 17(4), 1997, the family of the
// well-known inverse square root seed); each step y(2 − x·y) of Newton's
// method on 1/y − x doubles the correct bits (about 5 → 10 → 20).
inline float fast_rcp(float x) {
  float y = float_from_bits(0x7EF0E840u - float_bits(x));
  y = (y + y) - (x * y) * y;
  y = (y + y) - (x * y) * y;
  return y;
}

// 2^n·2^f for the fraction f of x above its integer part n, c = 2^n. The
// exponent is built in the bits (Schraudolph, "A fast, compact approximation
// of the exponential function", Neural Computation 11(4), 1999); 2^f on
// [0, 1] is the cubic 1 + f·(0.6931472 + f·(0.22741129 + f·0.07944154)) of
// D'Angelo, Gabrielli and Turchet, "Fast approximation of the Lambert W
// function for virtual analog modelling", DAFx 2019: slope ln 2 at 0, and
// 2 at f = 1 (the coefficients sum to 1), so the pieces join at integers.
inline float fast_pow2_scaled(float f, float c) {
  return ((0.07944154f * f + 0.22741129f) * f + 0.6931472f) * (f * c) + c;
}

// 2^x; 0 below -126. Exponents above 127 are never passed. n is x truncated
// toward zero, one less when the sign bit is set.
inline float fast_pow2(float x) {
  if (x < -126.0f) return 0.0f;
  uint32_t n = uint32_t(float_truncate(x)) - (float_bits(x) >> 31);
  float f = x - float(int32_t(n));
  float c = float_from_bits(n * 8388608u + 0x3F800000u);
  return fast_pow2_scaled(f, c);
}

// The integer part n that fast_pow2 found last time, for arguments that move
// slowly: strictly between n and n + 1 the part is n again (the integers and
// the zeros themselves take the full path), so the conversions to and from
// an integer leave the chain of dependent operations while the guess holds.
// The result is fast_pow2's, bit for bit. Starts empty: no x lies in (0, 0).
struct pow2_guess {
  float n = 0.0f;
  float above = 0.0f;  // n + 1
  float c = 0.0f;      // 2^n
};

[[gnu::always_inline]] inline float fast_pow2_guessed(float x, pow2_guess &g) {
  if (x > g.n && x < g.above) return fast_pow2_scaled(x - g.n, g.c);
  if (x < -126.0f) return 0.0f;
  uint32_t n = uint32_t(float_truncate(x)) - (float_bits(x) >> 31);
  float nf = float(int32_t(n));
  float c = float_from_bits(n * 8388608u + 0x3F800000u);
  if (nf >= -126.0f) g = {nf, nf + 1.0f, c};  // below, the interval could hold x < -126
  return fast_pow2_scaled(x - nf, c);
}

// log2 x before its final scaling by ln 2: the unbiased exponent plus the
// cubic 0.16404256·m³ − 1.0988653·m² + 3.148298·m − 2.21347 ≈ log2 m for the
// mantissa m in [1, 2) (0 at m = 1, 1 at m = 2), from the same paper as the
// cubic of fast_pow2_scaled; 129.21347 is the exponent bias 127 plus the
// cubic's constant 2.21347.
inline float fast_ln_bracket(float x) {
  uint32_t bits = float_bits(x);
  float e = float(int32_t(bits) >> 23);
  float m = float_from_bits((bits & 0x007FFFFFu) | 0x3F800000u);
  return ((0.16404256f * m - 1.0988653f) * m + 3.148298f) * m + (e - 129.21347f);
}

// Natural logarithm of a positive normal x.
inline float fast_ln(float x) { return fast_ln_bracket(x) * 0.6931472f; }

// Wright omega: the w with w + ln w = x; x itself from 1e9 on. pow2 is
// fast_pow2 or a function with its results. The first guess is the piecewise
// fit of D'Angelo, Gabrielli and Turchet (DAFx 2019, their omega3): 0 below
// -3.3414595, a cubic up to 8, the asymptote x − ln x above; then one step of
// Newton's method on w·e^w = e^x (their omega4): w0 − (w0 − e^(x − w0))/(1 + w0),
// with e^(x − w0) = 2^((x − w0)·log2 e) and log2 e = 1.442695.
template <typename Pow2>
[[gnu::always_inline]] inline float fast_omega_with(float x, Pow2 pow2) {
  if (x >= 1e9f) return x;
  float w0;
  if (x < -3.3414595f) {
    w0 = 0.0f;
  } else if (x < 8.0f) {
    w0 = ((-0.0013142931f * x + 0.047759313f) * x + 0.36319527f) * x + 0.63131833f;
  } else {
    w0 = fast_ln_bracket(x) * -0.6931472f + x;
  }
  float p = pow2((x - w0) * 1.442695f);
  return w0 - fast_rcp(1.0f + w0) * (w0 - p);
}

inline float fast_omega(float x) { return fast_omega_with(x, fast_pow2); }

// fast_omega, bit for bit, for arguments that move slowly (see pow2_guess).
[[gnu::always_inline]] inline float fast_omega_guessed(float x, pow2_guess &g) {
  return fast_omega_with(x, [&g](float t) { return fast_pow2_guessed(t, g); });
}

// sin(2π·t), t in turns. Range reduction by folding: r, the fraction of t,
// gives g = 2r − 1 and the angle l = π/2·(1 − |2|g| − 1|) in the first
// quarter wave (1.5707964 = π/2); the sign comes from g. sin l is the cubic
// l − 0.05738534·l² − 0.11073982·l³: slope 1 at 0 and 1 at π/2 (within
// rounding), low by at most about 0.0107 in between, near π/4.
inline float fast_sin2pi(float t) {
  float q = float_integer_part(t);
  if (t < 0.0f && t - q < 0.0f) q = q - 1.0f;
  float r = t - q;
  float g = r + r - 1.0f;
  float l = float_abs((float_abs(g) + float_abs(g)) - 1.0f) * -1.5707964f + 1.5707964f;
  float p = (l * -0.11073982f - 0.05738534f) * (l * l) + l;
  return (float_bits(-g) >> 31) ? -p : p;
}

inline float fast_cos2pi(float t) { return fast_sin2pi(t + 0.25f); }

inline float fast_tan2pi(float t) { return fast_sin2pi(t) * fast_rcp(fast_cos2pi(t)); }

// Square root of x ≥ 2^-126; very large and very small exponents are scaled
// into range first and the root scaled back. The seed halves the exponent in
// the bits (Blinn 1997; 0xC07D5ED9 and 0x3F7D8FC7 recentre the bias and tune
// the mantissa); each step g + g·(0.5 − g²/(2x)) is Newton's method on g² = x,
// with 1/(2x) = 0.5·fast_rcp(x).
inline float fast_sqrt(float x) {
  uint32_t s = (float_bits(x) >> 26) & 0x38u;
  uint32_t up = (0x200000E0u << s) & 0xE0000000u;
  uint32_t down = (0x100000F0u << s) & 0xF0000000u;
  float xs = float_from_bits(float_bits(x) + up);
  float h = 0.5f * fast_rcp(xs);
  float g = float_from_bits((((float_bits(xs) + 0xC07D5ED9u) >> 1) + 0x3F7D8FC7u) & 0x7FFFFFFFu);
  g = (0.5f - h * g * g) * g + g;
  g = (0.5f - h * g * g) * g + g;
  return float_from_bits(float_bits(g) - down);
}

// 1, -1, or 0 for either zero; a NaN gives ±1 by its sign bit.
inline float fast_sign(float v) {
  static constexpr float table[4] = {0.0f, 1.0f, 0.0f, -1.0f};
  return table[(v != 0.0f ? 1 : 0) + ((float_bits(v) >> 31) ? 2 : 0)];
}

// The prewarped bilinear-transform constant 2π·fp / tan(π·fp/os_rate), with
// fp held below limit (0.499·os_rate); the rate enters as its stored
// reciprocal inv_os_rate. It tends to 2·os_rate as fp tends to 0.
inline float bilinear_constant(float fp, float inv_os_rate, float limit) {
  float w = (limit < fp ? limit : fp) * 3.1415927f;
  float t = inv_os_rate * w * inv_two_pi;
  return (w + w) * fast_rcp(fast_tan2pi(t));
}
