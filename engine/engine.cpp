#include "engine.h"

#include <cfloat>

#include "cpu_features.h"
#include "engine_sections.h"
#include "fast_math.h"
#include "oversampled_chain.h"
#include "recompute.h"

namespace {

// The DC blockers' corners (Hz), the model's: each pair is a second-order
// high-pass below the audio band. The input pair (7.09 Hz, 15.52 Hz) keeps
// DC and infrasonics out of the clipping stage, where an offset would shift
// its asymmetric rails; the output pair (3.12 Hz, 1.59 Hz) removes the DC
// that asymmetric clipping itself creates.
constexpr float input_corners[2] = {7.09f, 15.52f};
constexpr float output_corners[2] = {3.12f, 1.59f};
constexpr uint32_t compensation_unset = 0x7FC00001u;  // a NaN pattern m never has

float level_cutoff() { return inv_two_pi * fast_rcp(0.05f); }  // 1/(2π·50 ms): a 50 ms time constant

void smoother_init(smoother *s) { smoother_settings_init(&s->settings, level_cutoff(), 0.0f); }

}  // namespace

void engine_init(engine *e) {
  *e = engine{};
  clip_stage_init(&e->clip_stage);
  tone_stage_init(&e->tone_stage);
  smoother_init(&e->heat_gain_smoother);
  smoother_init(&e->mix_smoother);
  smoother_init(&e->volume_smoother);
  smoother_init(&e->active_smoother);
  e->oversampling_ratio = 1;
  e->use_avx = cpu_has_avx();
  e->use_avx2 = cpu_has_avx2();
  e->sample_rate = 0.0f;
  for (int i = 0; i < parameter_count; ++i)
    engine_set_parameter(e, i, float(parameter_table[i].default_value));
  e->compensation_mix_bits = compensation_unset;
}

bool engine_sample_rate_usable(double rate) {
  // A double beyond the float range has no float to convert to; a tiny one
  // becomes 0.
  return rate > 0.0 && rate <= double(FLT_MAX) && float(rate) > 0.0f;
}

void engine_set_sample_rate(engine *e, float rate) {
  e->sample_rate = rate;
  for (int i = 0; i < 2; ++i) {
    dc_blocker_design(&e->input_dc_blockers[i], input_corners[i], rate);
    dc_blocker_design(&e->output_dc_blockers[i], output_corners[i], rate);
  }
  int32_t n = resampler_ratio_for_rate(rate);
  e->oversampling_ratio = n;
  if (n >= 2) {
    float edge = resampler_edge(n);
    resampler_design(&e->upsampler, n, edge);
    resampler_design(&e->downsampler, -n, edge);
  }
  float os_rate = float(e->oversampling_ratio) * rate;
  clip_stage_set_rate(&e->clip_stage, os_rate);
  tone_stage_set_rate(&e->tone_stage, os_rate);
  smoother_settings_set_rate(&e->heat_gain_smoother.settings, os_rate);
  smoother_settings_set_rate(&e->mix_smoother.settings, rate);
  smoother_settings_set_rate(&e->volume_smoother.settings, rate);
  smoother_settings_set_rate(&e->active_smoother.settings, rate);
}

void engine_reset(engine *e) {
  for (int i = 0; i < 2; ++i) e->input_dc_state[i] = e->output_dc_state[i] = 0.0f;
  if (e->oversampling_ratio >= 2) {
    resampler_reset(&e->upsampler_state);
    resampler_reset(&e->downsampler_state);
  }
  clip_stage_reset(&e->clip_stage, &e->clip_state);
  e->heat_gain_smoother.value = e->heat_gain_smoother.target;
  tone_stage_reset(&e->tone_stage, &e->tone_state);
  e->mix_smoother.value = e->mix_smoother.target;
  e->volume_smoother.value = e->volume_smoother.target;
  e->active_smoother.value = e->active_smoother.target;
  e->compensation_mix_bits = compensation_unset;
}

void engine_set_parameter(engine *e, int index, float value) {
  if (index < 0 || index >= parameter_count) return;
  if (value != value) return;  // not a number: the previous value holds
  float p = parameter_clamp(index, value);
  e->parameter_values[index] = p;
  switch (index) {
    case parameter_drive:
      clip_stage_set_targets(&e->clip_stage, parameter_drive_amount(p), e->clip_stage.heat_corner_low,
                             e->clip_stage.heat_corner_high);
      break;
    case parameter_tone: tone_stage_set_target(&e->tone_stage, parameter_tone_amount(p)); break;
    case parameter_heat: {
      float low, high;
      parameter_heat_targets(p, &low, &high, &e->heat_gain_smoother.target);
      clip_stage_set_targets(&e->clip_stage, e->clip_stage.drive_amount, low, high);
      break;
    }
    case parameter_mix: e->mix_smoother.target = parameter_mix_amount(p); break;
    case parameter_volume: e->volume_smoother.target = parameter_volume_gain(p); break;
    case parameter_bypass: e->active_smoother.target = parameter_active_amount(p); break;
  }
}

void engine_process(engine *e, const float *input, float *output, uint32_t count) {
  if (!(e->sample_rate > 0.0f)) {
    // No rate yet: nothing is set up to process with.
    for (uint32_t i = 0; i < count; ++i) output[i] = input[i];
    return;
  }
  // The reference build takes every sample as a chunk of its own.
  const uint32_t chunk = recompute_always ? 1 : uint32_t(engine_chunk);
  for (uint32_t start = 0; start < count; start += chunk) {
    const uint32_t n = count - start < chunk ? count - start : chunk;
    oversampled_chain_process(e, input + start, output + start, n);
  }
}
