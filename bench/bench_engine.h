// The benchmarks' engine and input: set up at a rate, one block of a 220 Hz
// sine at half scale; and the automation lane that moves parameters as a host
// does, a new value before every block.
#pragma once

#include "engine.h"
#include "fast_math.h"

#include <vector>

inline std::vector<float> bench_engine_setup(engine *e, float rate, uint32_t block) {
  engine_init(e);
  engine_set_sample_rate(e, rate);
  engine_reset(e);
  std::vector<float> in(block);
  float phase = 0;
  for (float &x : in) {
    x = 0.5f * fast_sin2pi(phase);
    phase += 220.0f / rate;
  }
  return in;
}

// Which parameters a lane moves: one index, or all six.
constexpr int bench_all_moving = parameter_count;

// A lane sweeping across each moving parameter's whole range and back four
// times a second (bypass, a toggle, switches between 0 and 1 on the way).
struct bench_lane {
  int moving;  // a parameter index or bench_all_moving
  float phase = 0;

  // Sets the values for the block of count samples about to be processed.
  void before_block(engine *e, uint32_t count, float rate) {
    phase += 4.0f * float(count) / rate;
    if (phase >= 1.0f) phase -= 1.0f;
    float up = phase < 0.5f ? phase + phase : 2.0f - (phase + phase);
    for (int i = 0; i < parameter_count; ++i) {
      if (moving != i && moving != bench_all_moving) continue;
      const parameter_info &p = parameter_table[i];
      float v = float(p.min) + float(p.max - p.min) * up;
      engine_set_parameter(e, i, p.toggle ? float(v >= 0.5f) : v);
    }
  }
};
