// The sections at the base rate around the oversampled chain: the input
// gain and DC blockers before it; after it the output DC blockers, dry/wet
// mix, volume and the bypass crossfade. Each works one sample at a time on
// local copies of its state, written back when it goes.
#pragma once

#include <cstdint>

#include "engine.h"
#include "fast_math.h"
#include "recompute.h"

// The input is raised by 12.04 dB (×4) into the range the clipping stage's
// diodes work in; the volume curve's 0.25 at 100 % takes it back down, so at
// mix 0 and volume 100 the dry path is the input times the compensation alone.
constexpr float input_gain = 4.0f;

// Loudness compensation of the dry/wet mix: 0.7621998 + 3.5505533·e^(−2.703428·m),
// 4.3128 at m = 0 and 1 at m = 1 (within fast_pow2's error); 1.442695 = log2 e
// turns e^ into 2^.
inline float mix_compensation(float m) {
  float e = m * -2.703428f * 1.442695f;
  return e < -126.0f ? 0.7621998f : fast_pow2(e) * 3.5505533f + 0.7621998f;
}

// Input gain and the input DC blockers, one sample at a time.
struct input_section {
  engine *e;
  const dc_blocker first, second;
  float s1, s2;

  [[gnu::always_inline]] explicit input_section(engine *en)
      : e(en),
        first(en->input_dc_blockers[0]),
        second(en->input_dc_blockers[1]),
        s1(en->input_dc_state[0]),
        s2(en->input_dc_state[1]) {}
  ~input_section() {
    e->input_dc_state[0] = s1;
    e->input_dc_state[1] = s2;
  }
  [[gnu::always_inline]] float operator()(float x) {
    return dc_blocker_process(&second, &s2, dc_blocker_process(&first, &s1, input_gain * x));
  }
};

// Output DC blockers, dry/wet mix, volume and the bypass crossfade, one
// sample at a time: x the input sample, y the oversampled chain's result.
struct output_section {
  engine *e;
  const dc_blocker first, second;
  float s1, s2;
  smoother mix, volume, active;
  uint32_t compensation_bits;
  float compensation;

  [[gnu::always_inline]] explicit output_section(engine *en)
      : e(en),
        first(en->output_dc_blockers[0]),
        second(en->output_dc_blockers[1]),
        s1(en->output_dc_state[0]),
        s2(en->output_dc_state[1]),
        mix(en->mix_smoother),
        volume(en->volume_smoother),
        active(en->active_smoother),
        compensation_bits(en->compensation_mix_bits),
        compensation(en->compensation) {}
  ~output_section() {
    e->output_dc_state[0] = s1;
    e->output_dc_state[1] = s2;
    e->mix_smoother = mix;
    e->volume_smoother = volume;
    e->active_smoother = active;
    e->compensation_mix_bits = compensation_bits;
    e->compensation = compensation;
  }
  [[gnu::always_inline]] float operator()(float x, float y) {
    float d = input_gain * x;
    float w = dc_blocker_process(&first, &s1, y);
    w = dc_blocker_process(&second, &s2, w);
    float m = smoother_next(&mix);
    float mixed = d + (w - d) * m;
    // Once the mix has settled its compensation is the same every sample
    // (compared by bits: +0 and -0 give different compensations).
    if (recompute_always || float_bits(m) != compensation_bits) {
      compensation_bits = float_bits(m);
      compensation = mix_compensation(m);
    }
    float v = smoother_next(&volume);
    float a = smoother_next(&active);
    return (v * (mixed * compensation) - x) * a + x;
  }
};
