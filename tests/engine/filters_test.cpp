// Smoothers, DC blockers and the resampler against their closed forms.
#include "clip_stage.h"
#include "dc_blocker.h"
#include "float_modes.h"
#include "parameters.h"
#include "resampler.h"
#include "smoother.h"
#include "wavefront.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

// The cutoff passed in is 1/(2π·τ), so τ = 5 ms gives 31.83 Hz. The expected coefficients equal
// exp(−1/(τ·rate)): exp(−1/882) ≈ 0.998867 at 176400 Hz, and for τ = 50 ms at 44100 Hz,
// exp(−1/2205) ≈ 0.999547.
TEST(smoother, coefficient_gives_the_time_constant_at_any_rate) {
  smoother_settings s;
  smoother_settings_init(&s, 0.15915494f * fast_rcp(0.005f), 0.001f);
  EXPECT_NEAR(s.cutoff, 31.8309746f, 1e-4f);
  smoother_settings_set_rate(&s, 176400);
  EXPECT_NEAR(s.coefficient, 0.998867f, 2e-6f);
  smoother_settings_init(&s, 0.15915494f * fast_rcp(0.05f), 0);
  EXPECT_NEAR(s.cutoff, 3.18309712f, 1e-5f);
  smoother_settings_set_rate(&s, 44100);
  EXPECT_NEAR(s.coefficient, 0.999547f, 2e-6f);
}

// The threshold given to init is 0.001. Absolute steps snap when the remaining distance falls
// under it: 0.00099·0.998867 does, 0.0011·0.998867 ≈ 0.0010988 does not. Relative steps compare
// against 0.1 % of the target, which is 1 at 1000.
TEST(smoother, thresholds_snap_absolutely_or_relative_to_the_target) {
  smoother_settings s;
  smoother_settings_init(&s, 31.8309746f, 0.001f);
  smoother_settings_set_rate(&s, 176400);
  // A step leaves (value - target)·coefficient of the distance.
  struct {
    float value, target;
    bool relative, snaps;
  } cases[] = {
      {0.5f + 0.00099f, 0.5f, false, true}, {0.5f + 0.0011f, 0.5f, false, false},
      {1000.99f, 1000.0f, true, true},      {1001.1f, 1000.0f, true, false},
      {0.5f + 0.00099f, 0.5f, true, false},  // relative: 0.1 % of 0.5 is 0.0005
  };
  for (auto c : cases) {
    float v = c.relative ? smoother_step_relative(c.value, c.target, &s)
                         : smoother_step_absolute(c.value, c.target, &s);
    EXPECT_EQ(v == c.target, c.snaps) << c.value << " -> " << c.target;
  }
  // A NaN value never snaps and comes out as NaN.
  EXPECT_TRUE(std::isnan(smoother_step_absolute(std::nanf(""), 0.5f, &s)));
}

// τ = 5 ms here: the distance decays as exp(−n/(τ·rate)), so it shrinks by a factor of 8.19 after
// τ·rate·ln 8.19 steps, about 1855 at 176400 Hz.
TEST(smoother, drive_step_of_one_unit_snaps_after_about_ten_and_a_half_ms_at_any_rate) {
  for (float rate : {88200.0f, 176400.0f, 192000.0f}) {
    clip_stage s{};
    clip_stage_init(&s);
    clip_stage_set_rate(&s, rate);
    float low, high, heat_gain;
    parameter_heat_targets(50, &low, &high, &heat_gain);
    clip_stage_set_targets(&s, parameter_drive_amount(50), low, high);
    clip_state st;
    // Resetting after the first targets starts the smoothed drive on them, so the loop times only
    // the step from 50 to 51.
    clip_stage_reset(&s, &st);
    clip_stage_set_targets(&s, parameter_drive_amount(51), low, high);
    int steps = 0;
    // Only a snap makes drive_s equal to the target exactly. The 100000 cap ends the loop if it
    // never snaps.
    while (s.drive_s != s.drive_amount && steps < 100000) {
      float x = 0;
      clip_stage_process(&s, &st, &x, 1);
      ++steps;
    }
    EXPECT_NEAR(steps / rate, 0.005 * std::log(8.19), 0.0002) << rate;
  }
}

TEST(dc_blocker, coefficients_step_response_and_nyquist_gain) {
  dc_blocker d;
  dc_blocker_design(&d, 7.09f, 44100);
  EXPECT_NEAR(d.b0, 0.99950f, 2e-5f);
  EXPECT_NEAR(d.a1, -0.99899f, 4e-5f);
  // b1 = −b0 puts a zero at DC.
  EXPECT_EQ(d.b1, -d.b0);
  // At z = −1 the gain is (b0 − b1)/(1 − a1) = 2·b0/(1 − a1), so it is one exactly when 1 − a1 =
  // 2·b0.
  EXPECT_NEAR(1 - d.a1, 2 * d.b0, 1e-6f);  // unity gain at half the rate

  uint32_t modes = float_modes_enter();
  // previous starts above any output, so the first EXPECT_LE passes.
  float s = 0, previous = 2;
  for (int i = 0; i < 44100; ++i) {
    float y = dc_blocker_process(&d, &s, 1.0f);
    if (i == 0) {
      // With zero state, a unit step's first output is b0.
      EXPECT_EQ(y, d.b0);
    }
    EXPECT_GE(y, 0.0f);
    EXPECT_LE(y, previous);
    previous = y;
  }
  float_modes_leave(modes);
  // The pole near 0.99899 leaves about exp(−44.6) of the step after one second.
  EXPECT_LT(previous, 1e-3f);
}

TEST(resampler, ratio_for_rate) {
  struct {
    float rate;
    int ratio;
  } cases[] = {{44100, 4},  {48000, 4},  {32000, 6},  {22050, 8},  {58800, 3}, {88200, 2}, {96000, 2},
               {176400, 1}, {192000, 1}, {384000, 1}, {11025, 16}, {8000, 16}, {1000, 16}};
  // The expected ratios are 176400/rate rounded up, at least 1 and at most 16: 48000 gives 3.675 →
  // 4, 32000 gives 5.5 → 6, and 8000 gives 22.05 → 16.
  for (auto c : cases) EXPECT_EQ(resampler_ratio_for_rate(c.rate), c.ratio) << c.rate;
}

namespace {

struct resampler_pair {
  resampler up, down;
  resampler_state up_state, down_state;
  int R;
  // The downsampler uses the same edge with the ratio negated. Both states start cleared.
  explicit resampler_pair(int ratio) : R(ratio) {
    float edge = resampler_edge(ratio);
    resampler_design(&up, ratio, edge);
    resampler_design(&down, -ratio, edge);
    resampler_reset(&up_state);
    resampler_reset(&down_state);
  }
  float round_trip(float x) {
    // resampler_max_ratio floats hold the R samples that one input makes, for any ratio.
    float buffer[resampler_max_ratio], y;
    resampler_upsample(&up, &up_state, &x, 1, buffer);
    resampler_downsample(&down, &down_state, buffer, 1, &y);
    return y;
  }
};

// Magnitude of the component at bin frequency f (rectangular window over a
// whole number of periods of every component).
double tone_magnitude(const std::vector<float> &x, double f, double rate) {
  // A single-bin DFT. Scaling by 2/N turns a real sine of amplitude A into A, as long as f falls
  // on a whole number of periods.
  double re = 0, im = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    re += x[n] * std::cos(2 * std::numbers::pi * f * n / rate);
    im -= x[n] * std::sin(2 * std::numbers::pi * f * n / rate);
  }
  return 2 * std::hypot(re, im) / x.size();
}

}  // namespace

TEST(resampler, unity_gain_at_dc_for_every_ratio) {
  uint32_t modes = float_modes_enter();
  for (int R = 2; R <= 16; ++R) {
    resampler_pair pair(R);
    float y = 0;
    // 4000 round trips let the cascade settle before the last output is read. Ratio 1 is not
    // covered.
    for (int i = 0; i < 4000; ++i) y = pair.round_trip(1.0f);
    EXPECT_NEAR(y, 1.0f, 1e-4f) << R;
  }
  float_modes_leave(modes);
}

TEST(resampler, passes_1khz_and_rejects_its_images_at_4x_44100) {
  uint32_t modes = float_modes_enter();
  const double rate = 44100, os_rate = 4 * rate;
  resampler_pair pair(4);
  const int settle = 4410, length = 4410;  // 0.1 s: whole periods at 10 Hz spacing
  std::vector<float> oversampled, round_trip;
  for (int n = 0; n < settle + length; ++n) {
    float x = float(std::sin(2 * std::numbers::pi * 1000 * n / rate));
    float buffer[resampler_max_ratio], y;
    resampler_upsample(&pair.up, &pair.up_state, &x, 1, buffer);
    // Four oversampled samples per input are kept after settling: 17640 at 176400 Hz, which is
    // also 10 Hz bins.
    if (n >= settle) oversampled.insert(oversampled.end(), buffer, buffer + 4);
    resampler_downsample(&pair.down, &pair.down_state, buffer, 1, &y);  // filters in place
    if (n >= settle) round_trip.push_back(y);
  }
  float_modes_leave(modes);
  double through = tone_magnitude(round_trip, 1000, rate);
  EXPECT_NEAR(20 * std::log10(through), 0.0, 0.02);
  double wanted = tone_magnitude(oversampled, 1000, os_rate);
  // Stuffing 1 kHz up by four leaves images at 44100 ± 1000 Hz. Both are whole bins, and each must
  // sit 100 dB under the tone.
  for (double image : {43100.0, 45100.0}) {
    EXPECT_LT(20 * std::log10(tone_magnitude(oversampled, image, os_rate) / wanted), -100.0) << image;
  }
}

TEST(resampler, decimation_keeps_the_filtered_first_sample_of_each_group) {
  resampler_pair pair(4);
  // Two groups: an impulse first in the group, then the same impulse second.
  float groups[8] = {1, 0, 0, 0, 0, 1, 0, 0}, out[2];
  float gain = 1;
  for (int i = 0; i < resampler_sections; ++i) gain *= pair.down.b0[i];  // the cascade's first response
  resampler_downsample(&pair.down, &pair.down_state, groups, 2, out);
  // From zero state, each section outputs z1 + b0·v = b0·v, so the first output of the cascade is
  // the product of the b0s, exactly.
  EXPECT_EQ(out[0], gain);
  // The state is cleared so that the second run starts from zero, like the first.
  resampler_reset(&pair.down_state);
  float late[8] = {0, 1, 0, 0, 0, 0, 0, 0};
  resampler_downsample(&pair.down, &pair.down_state, late, 2, out);
  EXPECT_EQ(out[0], 0.0f);  // the 1 came after the kept sample
  EXPECT_NE(out[1], 0.0f);  // and shows in the next group
}

// Both wavefront layouts, filling, running full and draining over runs of 1
// to 40 samples, against the eight sections one sample at a time, to the bit.
// Each run starts from the state the last one left.
template <typename Front>
void expect_wavefront_matches_sections() {
  resampler r;
  resampler_design(&r, 4, resampler_edge(4));
  resampler_state fronted{}, plain{};
  uint32_t seed = 7;
  for (uint32_t n = 1; n <= 40; ++n) {
    std::vector<float> x(n), expected(n), got(n);
    for (float &v : x) {
      seed = seed * 1664525u + 1013904223u;
      // Uniform values in [−1, 1), from the top 24 bits of the linear congruential step.
      v = float(int32_t(seed >> 8) - (1 << 23)) * (1.0f / float(1 << 23));
    }
    for (uint32_t k = 0; k < n; ++k) {
      float v = x[k];
      for (int i = 0; i < resampler_sections; ++i) {  // the sections' own difference equations
        // With the state carried over from the previous run, this is the reference the wavefront
        // must match.
        float y = plain.z1[i] + r.b0[i] * v;
        plain.z1[i] = r.b1[i] * v + r.p[i] * y + plain.z2[i];
        plain.z2[i] = r.q[i] * y + r.b0[i] * v;
        v = y;
      }
      expected[k] = v;
    }
    Front w;
    wavefront_load(w, &r, &fronted);
    // The output for input k appears at step k + 7. The seven extra steps feed zeros to drain the
    // last inputs through all eight sections.
    for (uint32_t t = 0; t < n + 7; ++t) {
      float y = wavefront_run_step(w, t < n ? x[t] : 0.0f, t, n);
      if (t >= 7) got[t - 7] = y;
    }
    // The state is stored back and compared bit for bit, so each longer run starts both paths from
    // identical state.
    wavefront_store(w, &fronted);
    for (uint32_t k = 0; k < n; ++k) ASSERT_EQ(float_bits(got[k]), float_bits(expected[k])) << n << " " << k;
    for (int i = 0; i < resampler_sections; ++i) {
      ASSERT_EQ(float_bits(fronted.z1[i]), float_bits(plain.z1[i])) << n << " " << i;
      ASSERT_EQ(float_bits(fronted.z2[i]), float_bits(plain.z2[i])) << n << " " << i;
    }
  }
}

TEST(resampler, wavefronts_give_the_bits_of_one_sample_at_a_time) {
  expect_wavefront_matches_sections<wavefront>();
  expect_wavefront_matches_sections<wavefront_wide>();
}
