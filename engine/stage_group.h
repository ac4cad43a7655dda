// Groups of steps whose coefficients are prepared together.
#pragma once

#include <cstdint>

#include "fast_math_lanes.h"

// While a stage moves, its coefficients are prepared a group of this many
// steps at a time, one group ahead of the steps being solved: the stage's
// smoothers run ahead over the group (a short sequential recurrence), then
// every step's coefficients, which depend only on that step's smoothed values
// (and the clipping stage's capacitances of the step before), are computed
// for the whole group at once in vector lanes, in phases spread over the
// steps of the group before, so that they run beside its solves.
constexpr uint32_t stage_group = 8;
// Where prepared coefficients go: two groups in turn.
constexpr uint32_t stage_slots = 2 * stage_group;

typedef lanes8 group_lanes;  // one lane a step of a group
static_assert(lane_traits<group_lanes>::count == int(stage_group), "a group is one set of lanes");

// A group's slots of one coefficient, all set to v (a stage that does not
// move keeps its coefficients).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
[[gnu::always_inline]] inline void group_fill(float *slots, float v) {
  lanes_store(slots, group_lanes{} + v);
}
#pragma GCC diagnostic pop
