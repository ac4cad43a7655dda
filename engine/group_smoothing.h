// The stages' smoothers run ahead over a group of steps (stage_group.h), side
// by side in the lanes of one vector: drive, heat's low and high corners and
// tone. Each stage puts its values in its lanes before the run and takes each
// step's values out of it after; the recurrence is short and sequential, and
// one run serves both stages.
#pragma once

#include <cstdint>
#include <emmintrin.h>

#include "fast_math_lanes.h"
#include "stage_group.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

enum smoothing_lane { smoothing_drive, smoothing_low, smoothing_high, smoothing_tone, smoothing_lanes };

// A lane before the run.
struct smoothed_value {
  float value;        // at the step before the group
  float target;       // a value that equals its target stays as it is
  float limit;        // the value snaps onto the target once (value − target)² ≤ limit
  float coefficient;  // the smoother's pole
};

// After the run.
struct group_smoothing {
  lanes4 value;  // at the group's last step
  int moved;     // the lanes whose value had not reached its target at the last step
  alignas(32) float steps[smoothing_lanes][stage_group];  // each step's values, lane by lane
};

// count steps (1 to stage_group); past count the steps repeat the last one.
// Every lane steps as its own smoother does: a value that equals its target
// steps onto it again, keeping its bits (targets are never -0), so only a
// snap onto the target, once per ramp, leaves the recurrence's short path.
// The lanes go into vectors from registers: a vector loaded from memory that
// four separate stores had just written would wait for them to retire.
[[gnu::always_inline]] inline void group_smoothing_run(group_smoothing *g, const smoothed_value *values,
                                                       uint32_t count) {
  typedef lane_traits<lanes4>::ints ints4;
  const smoothed_value &d = values[smoothing_drive], &l = values[smoothing_low], &h = values[smoothing_high],
                       &t = values[smoothing_tone];
  const lanes4 target = {d.target, l.target, h.target, t.target};
  const lanes4 limit = {d.limit, l.limit, h.limit, t.limit};
  const lanes4 coefficient = {d.coefficient, l.coefficient, h.coefficient, t.coefficient};
  lanes4 v = {d.value, l.value, h.value, t.value};
  int moved = 0;
  lanes4 step[stage_group];
#pragma GCC unroll 8
  for (uint32_t i = 0; i < stage_group; ++i) {
    if (i < count) {
      const ints4 differ = v != target;  // a NaN differs
      lanes4 stepped = (v - target) * coefficient + target;
      lanes4 gap = stepped - target;
      const ints4 snap = (gap * gap <= limit) & differ;
      if (_mm_movemask_ps((__m128)snap)) stepped = lanes_select(snap, target, stepped);
      v = stepped;
      moved = _mm_movemask_ps((__m128)differ);
    }
    step[i] = v;
  }
  g->value = v;
  g->moved = moved;
  // From a step a vector to a lane a vector: eight steps of four lanes in
  // four pairs of steps, then shuffled twice.
  static_assert(stage_group == 8 && smoothing_lanes == 4, "the shuffles below");
  lanes8 pair[4];
  for (int i = 0; i < 4; ++i)
    pair[i] = __builtin_shufflevector(step[2 * i], step[2 * i + 1], 0, 1, 2, 3, 4, 5, 6, 7);
  lanes8 a = __builtin_shufflevector(pair[0], pair[1], 0, 8, 1, 9, 4, 12, 5, 13);  // d0 d2 l0 l2 d1 d3 l1 l3
  lanes8 b =
      __builtin_shufflevector(pair[0], pair[1], 2, 10, 3, 11, 6, 14, 7, 15);       // h0 h2 t0 t2 h1 h3 t1 t3
  lanes8 c = __builtin_shufflevector(pair[2], pair[3], 0, 8, 1, 9, 4, 12, 5, 13);  // d4 d6 l4 l6 d5 d7 l5 l7
  lanes8 e =
      __builtin_shufflevector(pair[2], pair[3], 2, 10, 3, 11, 6, 14, 7, 15);  // h4 h6 t4 t6 h5 h7 t5 t7
  lanes_store(g->steps[smoothing_drive], __builtin_shufflevector(a, c, 0, 4, 1, 5, 8, 12, 9, 13));
  lanes_store(g->steps[smoothing_low], __builtin_shufflevector(a, c, 2, 6, 3, 7, 10, 14, 11, 15));
  lanes_store(g->steps[smoothing_high], __builtin_shufflevector(b, e, 0, 4, 1, 5, 8, 12, 9, 13));
  lanes_store(g->steps[smoothing_tone], __builtin_shufflevector(b, e, 2, 6, 3, 7, 10, 14, 11, 15));
}

#pragma GCC diagnostic pop
