#include "oversampled_chain.h"

#include "engine.h"
#include "recompute.h"
#include "wavefront.h"

// The clipping stage is one long chain of dependent operations per sample:
// its diode solve needs the state the previous sample left. The stages are
// therefore interleaved sample by sample, so that the processor works on the
// filters and the tone stage of neighbouring samples while that chain waits on
// itself. Each stage still sees its own samples in order, so the bits are
// those of running the stages one after the other.
namespace {

constexpr uint32_t lag = resampler_sections - 1;  // a wavefront's delay, in steps

// Clipping stage, heat gain and tone stage for one oversampled sample. Once
// both stages have settled, their coefficients come from local copies that the
// samples written meanwhile cannot alias. Before, the stages prepare their
// coefficients a group of steps ahead (stage_group): while the steps of one
// group are solved, each step runs one phase of preparing the next group.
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

  [[gnu::always_inline]] float operator()(float u) {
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
  uint32_t step = 0;
  vector_isa isa;                       // of the coefficient phases
  bool clip_moving[2], tone_moving[2];  // by group parity
  clip_pipeline clip_pipe;
  tone_pipeline tone_pipe;
  clip_batch clip;
  tone_batch tone;

  stage_chain(engine *en, uint32_t n)
      : e(en),
        clip_st(en->clip_state),
        tone_st(en->tone_state),
        heat(en->heat_gain_smoother),
        steps(n),
        isa(!en->use_avx   ? vector_isa::sse2
            : en->use_avx2 ? vector_isa::avx2
                           : vector_isa::avx) {
    begin_group(0);
    for (int phase = 0; phase < clip_phases; ++phase) prepare(phase);
  }
  ~stage_chain() {
    e->clip_state = clip_st;
    e->tone_state = tone_st;
    e->heat_gain_smoother = heat;
  }

  void begin_group(uint32_t first_step) {
    const uint32_t rest = steps - first_step, count = rest < stage_group ? rest : stage_group;
    const uint32_t first = (first_step / stage_group) % 2 * stage_group;
    clip_pipe.count = tone_pipe.count = count;
    clip_pipe.first = tone_pipe.first = first;
  }

  void prepare(int phase) {
    static_assert(tone_phases <= clip_phases && clip_phases == int(stage_group), "a phase a step");
    clip_stage_prepare(&e->clip_stage, &clip_pipe, &clip, phase, isa);
    if (phase < tone_phases) tone_stage_prepare(&e->tone_stage, &tone_pipe, &tone, phase, isa);
    if (phase == 0) {
      clip_moving[clip_pipe.first != 0] = clip_pipe.moving;
      tone_moving[tone_pipe.first != 0] = tone_pipe.moving;
    }
  }

  [[gnu::always_inline]] float operator()(float u) {
    const uint32_t lane = step % stage_group, parity = step / stage_group % 2;
    const uint32_t slot = parity * stage_group + lane;
    const uint32_t clip_slot = clip_moving[parity] ? slot : stage_still_slot;
    const uint32_t tone_slot = tone_moving[parity] ? slot : stage_still_slot;
    // One phase of the next group's preparation, if there is one.
    const uint32_t next = step - lane + stage_group;
    if (next < steps) {
      if (lane == 0) begin_group(next);
      prepare(int(lane));
    }
    ++step;
    float o = clip_stage_solve(clip_batch_at(clip, clip_slot), clip_st, u);
    float h = smoother_next(&heat);
    return tone_stage_solve(tone_batch_at(tone, tone_slot), tone_st, h * o);
  }
};

// At the base rate: the stages alone, interleaved.
template <bool settled>
[[gnu::always_inline]] inline void stages_only(engine *e, float *x, uint32_t n) {
  stage_chain<settled> stages(e, n);
  for (uint32_t j = 0; j < n; ++j) x[j] = stages(x[j]);
}

// Oversampled: step s feeds sample s into the upsampling wavefront, runs the
// stages on sample s − 7 as it leaves it and feeds the result into the
// downsampling wavefront, out of which sample s − 14 comes. The fronts fill
// at the start of the chunk and drain at its end. Needs n·R ≥ 14.
template <typename Front, bool settled>
[[gnu::always_inline]] inline void interleaved(engine *e, uint32_t n) {
  const uint32_t N = n * uint32_t(e->oversampling_ratio);
  float *x = e->work_buffer;
  resampler_stuff(&e->upsampler, e->chunk_buffer, n, x);
  Front up, down;
  wavefront_load(up, &e->upsampler, &e->upsampler_state);
  wavefront_load(down, &e->downsampler, &e->downsampler_state);
  {
    stage_chain<settled> stages(e, N);
    uint32_t s = 0;
    for (; s < lag; ++s) wavefront_step_sections(up, x[s], 0, int32_t(s));
    for (; s < 2 * lag; ++s)
      wavefront_step_sections(down, stages(wavefront_step(up, x[s])), 0, int32_t(s - lag));
    for (; s < N; ++s) x[s - 2 * lag] = wavefront_step(down, stages(wavefront_step(up, x[s])));
    for (; s < N + lag; ++s) {
      float u = wavefront_step_sections(up, 0.0f, int32_t(s - N + 1), int32_t(lag));
      x[s - 2 * lag] = wavefront_step(down, stages(u));
    }
    for (; s < N + 2 * lag; ++s) {
      x[s - 2 * lag] = wavefront_step_sections(down, 0.0f, int32_t(s - N - lag + 1), int32_t(lag));
    }
  }
  wavefront_store(up, &e->upsampler_state);
  wavefront_store(down, &e->downsampler_state);
  resampler_decimate(&e->downsampler, &e->downsampler_state, x, n, e->chunk_buffer);
}

// The same code compiled for SSE2 and for AVX (VEX-encoded scalar operations
// round exactly as SSE2's do; no fused multiply-add is ever enabled). AVX
// pays only where it carries the wavefronts: without resampling it measures
// slower. The stages' coefficient phases have AVX code of their own.
template <bool settled>
void run_sse2(engine *e, uint32_t n) {
  if (e->oversampling_ratio < 2) {
    stages_only<settled>(e, e->chunk_buffer, n);
  } else {
    interleaved<wavefront, settled>(e, n);
  }
}

template <bool settled>
[[gnu::target("avx")]] void run_avx_oversampled(engine *e, uint32_t n) {
  interleaved<wavefront_wide, settled>(e, n);
}

// The straightforward order: each stage over the whole run in turn.
void run_stage_by_stage(engine *e, uint32_t n) {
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
}

}  // namespace

void oversampled_chain_run(engine *e, uint32_t n) {
  const int32_t ratio = e->oversampling_ratio;
  if (recompute_always || (ratio >= 2 && n * uint32_t(ratio) < 2 * lag)) {
    run_stage_by_stage(e, n);
    return;
  }
  const bool settled = e->clip_stage.settled && !e->tone_stage.coefficients_stale;
  if (e->use_avx && ratio >= 2) {
    settled ? run_avx_oversampled<true>(e, n) : run_avx_oversampled<false>(e, n);
  } else {
    settled ? run_sse2<true>(e, n) : run_sse2<false>(e, n);
  }
}
