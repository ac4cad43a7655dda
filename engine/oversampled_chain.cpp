#include "oversampled_chain.h"

#include "clip_stage_prepare.h"
#include "engine.h"
#include "engine_sections.h"
#include "group_smoothing.h"
#include "recompute.h"
#include "tone_stage_prepare.h"
#include "wavefront.h"

// The clipping stage is one long chain of dependent operations per sample:
// its diode solve needs the state the previous sample left. The stages are
// therefore interleaved sample by sample, so that the processor works on the
// filters and the tone stage of neighbouring samples while that chain waits on
// itself. Each stage still sees its own samples in order, so the bits are
// those of running the stages one after the other.
namespace {

constexpr uint32_t lag = resampler_sections - 1;  // a wavefront's delay, in steps

// Clipping stage, heat gain and tone stage for one oversampled sample, the
// steps taken in groups (stage_group.h): begin_group before the steps of the
// group that begins at a step, step for each of its steps with its lane.
// Once both stages have settled, their coefficients come from local copies
// that the samples written meanwhile cannot alias. Before, the stages prepare
// their coefficients a group ahead: while the steps of one group are solved,
// each runs one phase of preparing the next group.
template <bool settled>
struct stage_chain;

template <>
struct stage_chain<true> {
  engine *e;
  const clip_stage clip;
  const tone_stage tone;
  clip_state clip_st;
  tone_state tone_st;
  smoother heat;

  stage_chain(engine *en, uint32_t)
      : e(en),
        clip(en->clip_stage),
        tone(en->tone_stage),
        clip_st(en->clip_state),
        tone_st(en->tone_state),
        heat(en->heat_gain_smoother) {}
  ~stage_chain() {
    e->clip_state = clip_st;
    e->tone_state = tone_st;
    e->heat_gain_smoother = heat;
  }

  [[gnu::always_inline]] void begin_group(uint32_t) {}

  [[gnu::always_inline]] float step(uint32_t, float u) {
    float o = clip_stage_solve(clip, clip_st, u);
    float h = smoother_next(&heat);
    return tone_stage_solve(tone, tone_st, h * o);
  }
};

template <>
struct stage_chain<false> {
  engine *e;
  clip_state clip_st;
  tone_state tone_st;
  smoother heat;
  const uint32_t steps;  // in this run
  uint32_t base = 0;     // the slot of the group's first step
  bool preparing;        // a group after this one
  group_smoothing smoothing;
  // Set to zero, though every slot a step reads is written before: what the
  // compiler cannot see.
  clip_pipeline clip_pipe{};
  tone_pipeline tone_pipe{};
  clip_batch clip{};
  tone_batch tone{};

  [[gnu::always_inline]] stage_chain(engine *en, uint32_t n)
      : e(en), clip_st(en->clip_state), tone_st(en->tone_state), heat(en->heat_gain_smoother), steps(n) {
    start_pipelines(0);
    for (int phase = 0; phase < clip_phases; ++phase) prepare(phase);
  }
  ~stage_chain() {
    clip_stage_keep(&e->clip_stage, &clip_pipe, &clip);
    tone_stage_keep(&e->tone_stage, &tone_pipe, &tone);
    e->clip_state = clip_st;
    e->tone_state = tone_st;
    e->heat_gain_smoother = heat;
  }

  // The groups take the two halves of the batches in turn.
  [[gnu::always_inline]] void start_pipelines(uint32_t first_step) {
    const uint32_t rest = steps - first_step, count = rest < stage_group ? rest : stage_group;
    const uint32_t first = (first_step / stage_group) % 2 * stage_group;
    clip_pipe.count = tone_pipe.count = count;
    clip_pipe.first = tone_pipe.first = first;
  }

  [[gnu::always_inline]] void prepare(int phase) {
    static_assert(tone_phases <= clip_phases && clip_phases == int(stage_group), "a phase a step");
    if (phase == 0) {
      // Both stages' smoothers in one run, unless neither moves.
      smoothed_value values[smoothing_lanes];
      clip_stage_smoothing_lanes(&e->clip_stage, values);
      tone_stage_smoothing_lanes(&e->tone_stage, values);
      if (!e->clip_stage.settled || e->tone_stage.coefficients_stale)
        group_smoothing_run(&smoothing, values, clip_pipe.count);
    }
    clip_stage_prepare(&e->clip_stage, &clip_pipe, &clip, phase, &smoothing);
    if (phase < tone_phases) tone_stage_prepare(&e->tone_stage, &tone_pipe, &tone, phase, &smoothing);
  }

  [[gnu::always_inline]] void begin_group(uint32_t first) {
    base = first / stage_group % 2 * stage_group;
    preparing = first + stage_group < steps;
    if (preparing) start_pipelines(first + stage_group);
  }

  // The solve first, so that the clipping stage's chain of dependent
  // operations enters the processor ahead of the phase's vector work.
  [[gnu::always_inline]] float step(uint32_t lane, float u) {
    float o = clip_stage_solve(clip_batch_at(clip, base + lane), clip_st, u);
    float h = smoother_next(&heat);
    float y = tone_stage_solve(tone_batch_at(tone, base + lane), tone_st, h * o);
    if (preparing) prepare(int(lane));
    return y;
  }
};

// Runs step(j, lane) for the stage steps j of a run of n, moving in groups,
// each whole group unrolled so that each step's lane and phase are known
// where it is compiled, or settled in one plain loop (lane unused), which
// measures faster there. edge_step for the steps before first_full and from
// last_full on, full_step for those between.
template <bool settled, typename Stages, typename Edge, typename Full>
[[gnu::always_inline]] inline void stage_steps(Stages &stages, uint32_t n, uint32_t first_full,
                                               uint32_t last_full, Edge edge_step, Full full_step) {
  if (settled) {
    uint32_t j = 0;
    for (; j < first_full; ++j) edge_step(j, 0);
    for (; j < last_full; ++j) full_step(j, 0);
    for (; j < n; ++j) edge_step(j, 0);
    return;
  }
  for (uint32_t first = 0; first < n; first += stage_group) {
    stages.begin_group(first);
    if (first >= first_full && first + stage_group <= last_full) {
#pragma GCC unroll 8
      for (uint32_t lane = 0; lane < stage_group; ++lane) full_step(first + lane, lane);
    } else {
      const uint32_t count = n - first < stage_group ? n - first : stage_group;
      for (uint32_t lane = 0; lane < count; ++lane) edge_step(first + lane, lane);
    }
  }
}

// Without resampling: the whole engine, the input section, the stages and
// the output section of each sample in one loop, so that the sections' short
// chains of dependent operations run beside the stages' long one.
template <bool settled>
[[gnu::always_inline]] inline void unsampled(engine *e, const float *input, float *output, uint32_t n) {
  input_section in(e);
  output_section out(e);
  stage_chain<settled> stages(e, n);
  auto step = [&](uint32_t j, uint32_t lane) __attribute__((always_inline)) {
    const float x = input[j];
    output[j] = out(x, stages.step(lane, in(x)));
  };
  stage_steps<settled>(stages, n, 0, n, step, step);
}

// The base-rate ends of the oversampled loop: each base sample goes through
// the input section into the upsampler, times R and followed by R − 1 zeros
// (as resampler_stuff has it); of the downsampler's outputs, the one where
// its counter runs out in each R (as resampler_decimate has it) goes through
// the output section.
struct chain_ends {
  engine *e;
  input_section in;
  output_section out;
  const float *input;
  float *output;
  const int32_t R;
  const float gain;  // R, the stuffing's gain
  int32_t up_phase = 0;
  int32_t counter;
  uint32_t taken = 0, given = 0;

  [[gnu::always_inline]] chain_ends(engine *en, const float *in_samples, float *out_samples)
      : e(en),
        in(en),
        out(en),
        input(in_samples),
        output(out_samples),
        R(en->oversampling_ratio),
        gain(float(en->oversampling_ratio)),
        counter(en->downsampler_state.counter) {}
  ~chain_ends() { e->downsampler_state.counter = counter; }

  // The upsampler's next input.
  [[gnu::always_inline]] float take() {
    float x = 0.0f;
    if (up_phase == 0) x = in(input[taken++]) * gain;
    if (++up_phase == R) up_phase = 0;
    return x;
  }

  // The downsampler's next output.
  [[gnu::always_inline]] void give(float y) {
    if (counter == 0) {
      output[given] = out(input[given], y);
      ++given;
      counter = R;
    }
    counter = counter - 1;
  }
};

// Oversampled, the whole engine: step s feeds the upsampling wavefront, runs
// the stages on the sample that leaves it (s − 7) and feeds the result into
// the downsampling wavefront, out of which sample s − 14 comes; the base
// rate's sections run at the ends. The fronts fill at the start of the chunk
// and drain at its end. Needs n·R ≥ 14. Each output sample is written after
// its input sample has been read for the last time, so input and output may
// be the same buffer.
template <typename Front, bool settled>
[[gnu::always_inline]] inline void interleaved(engine *e, const float *input, float *output, uint32_t n) {
  const uint32_t N = n * uint32_t(e->oversampling_ratio);
  chain_ends ends(e, input, output);
  Front up, down;
  wavefront_load(up, &e->upsampler, &e->upsampler_state);
  wavefront_load(down, &e->downsampler, &e->downsampler_state);
  {
    stage_chain<settled> stages(e, N);
    for (uint32_t s = 0; s < lag; ++s) wavefront_step_sections(up, ends.take(), 0, int32_t(s));
    // Stage step j, at wavefront step j + lag: both fronts full from j = lag
    // to N − lag.
    auto full_step = [&](uint32_t, uint32_t lane) __attribute__((always_inline)) {
      ends.give(wavefront_step(down, stages.step(lane, wavefront_step(up, ends.take()))));
    };
    auto edge_step = [&](uint32_t j, uint32_t lane) __attribute__((always_inline)) {
      const uint32_t s = j + lag;
      float u = s < N ? wavefront_step(up, ends.take())
                      : wavefront_step_sections(up, 0.0f, int32_t(s - N + 1), int32_t(lag));
      float y = stages.step(lane, u);
      if (j < lag) {
        wavefront_step_sections(down, y, 0, int32_t(j));
      } else {
        ends.give(wavefront_step(down, y));
      }
    };
    stage_steps<settled>(stages, N, lag, N - lag, edge_step, full_step);
    for (uint32_t s = N + lag; s < N + 2 * lag; ++s) {
      ends.give(wavefront_step_sections(down, 0.0f, int32_t(s - N - lag + 1), int32_t(lag)));
    }
  }
  wavefront_store(up, &e->upsampler_state);
  wavefront_store(down, &e->downsampler_state);
}

// The same code compiled for SSE2, AVX and AVX2 (VEX-encoded scalar
// operations round exactly as SSE2's do; no fused multiply-add is ever
// enabled). Settled, AVX pays only where it carries the wavefronts: without
// resampling it measures slower. Moving, the coefficient phases are vector
// code and take the widest instructions there are.
template <bool settled>
void oversampled_sse2(engine *e, const float *input, float *output, uint32_t n) {
  interleaved<wavefront, settled>(e, input, output, n);
}
template <bool settled>
[[gnu::target("avx")]] void oversampled_avx(engine *e, const float *input, float *output, uint32_t n) {
  interleaved<wavefront_wide, settled>(e, input, output, n);
}
template <bool settled>
[[gnu::target("avx2")]] void oversampled_avx2(engine *e, const float *input, float *output, uint32_t n) {
  interleaved<wavefront_wide, settled>(e, input, output, n);
}

template <bool settled>
void unsampled_sse2(engine *e, const float *input, float *output, uint32_t n) {
  unsampled<settled>(e, input, output, n);
}
template <bool settled>
[[gnu::target("avx")]] void unsampled_avx(engine *e, const float *input, float *output, uint32_t n) {
  unsampled<settled>(e, input, output, n);
}
template <bool settled>
[[gnu::target("avx2")]] void unsampled_avx2(engine *e, const float *input, float *output, uint32_t n) {
  unsampled<settled>(e, input, output, n);
}

bool stages_settled(const engine *e) { return e->clip_stage.settled && !e->tone_stage.coefficients_stale; }

// The straightforward order: each section and stage over the whole chunk in
// turn, through chunk_buffer (and work_buffer when oversampled).
void run_stage_by_stage(engine *e, const float *input, float *output, uint32_t n) {
  {
    input_section in(e);
    for (uint32_t i = 0; i < n; ++i) e->chunk_buffer[i] = in(input[i]);
  }
  const int32_t ratio = e->oversampling_ratio;
  float *x = ratio < 2 ? e->chunk_buffer : e->work_buffer;
  const uint32_t N = ratio < 2 ? n : n * uint32_t(ratio);
  if (ratio >= 2) resampler_upsample(&e->upsampler, &e->upsampler_state, e->chunk_buffer, n, x);
  clip_stage_process(&e->clip_stage, &e->clip_state, x, N);
  smoother heat = e->heat_gain_smoother;
  for (uint32_t j = 0; j < N; ++j) x[j] = smoother_next(&heat) * x[j];
  e->heat_gain_smoother = heat;
  tone_stage_process(&e->tone_stage, &e->tone_state, x, N);
  if (ratio >= 2) resampler_downsample(&e->downsampler, &e->downsampler_state, x, n, e->chunk_buffer);
  output_section out(e);
  for (uint32_t i = 0; i < n; ++i) output[i] = out(input[i], e->chunk_buffer[i]);
}

}  // namespace

void oversampled_chain_process(engine *e, const float *input, float *output, uint32_t n) {
  const int32_t ratio = e->oversampling_ratio;
  const bool settled = stages_settled(e);
  static_assert(engine_short_chunk == 2 * lag, "a chunk too short for the fronts' fill and drain");
  if (recompute_always || (ratio >= 2 && n * uint32_t(ratio) < 2 * lag)) {
    run_stage_by_stage(e, input, output, n);
  } else if (ratio < 2) {
    if (settled) {
      unsampled_sse2<true>(e, input, output, n);
    } else if (!e->use_avx) {
      unsampled_sse2<false>(e, input, output, n);
    } else {
      e->use_avx2 ? unsampled_avx2<false>(e, input, output, n) : unsampled_avx<false>(e, input, output, n);
    }
  } else if (!e->use_avx) {
    settled ? oversampled_sse2<true>(e, input, output, n) : oversampled_sse2<false>(e, input, output, n);
  } else if (settled) {
    oversampled_avx<true>(e, input, output, n);
  } else {
    e->use_avx2 ? oversampled_avx2<false>(e, input, output, n) : oversampled_avx<false>(e, input, output, n);
  }
}
