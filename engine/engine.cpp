#include "engine.h"

#include "cpu_features.h"
#include "fast_math.h"
#include "oversampled_chain.h"
#include "recompute.h"

namespace {

// The input is raised by 12.04 dB (×4) into the range the clipping stage's
// diodes work in; the volume curve's 0.25 at 100 % takes it back down, so at
// mix 0 and volume 100 the dry path is the input times the compensation alone.
constexpr float input_gain = 4.0f;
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

// Loudness compensation of the dry/wet mix: 0.7621998 + 3.5505533·e^(−2.703428·m),
// 4.3128 at m = 0 and 1 at m = 1 (within fast_pow2's error); 1.442695 = log2 e
// turns e^ into 2^.
float mix_compensation(float m) {
  float e = m * -2.703428f * 1.442695f;
  return e < -126.0f ? 0.7621998f : fast_pow2(e) * 3.5505533f + 0.7621998f;
}

// Input gain and the input DC blockers, one sample at a time.
struct input_section {
  engine *e;
  const dc_blocker first, second;
  float s1, s2;

  explicit input_section(engine *en)
      : e(en),
        first(en->input_dc_blockers[0]),
        second(en->input_dc_blockers[1]),
        s1(en->input_dc_state[0]),
        s2(en->input_dc_state[1]) {}
  ~input_section() {
    e->input_dc_state[0] = s1;
    e->input_dc_state[1] = s2;
  }
  float operator()(float x) {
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

  explicit output_section(engine *en)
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
  float operator()(float x, float y) {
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

// The output section of one chunk and the input section of the next in one
// loop, so that their two chains of dependent operations overlap. Each output
// sample reads its input sample before writing at its position; the next
// chunk's inputs lie beyond this chunk's outputs, so one buffer may be both.
void run_output_and_next_input(engine *e, const float *input, float *output, uint32_t n, uint32_t next_n) {
  output_section out(e);
  input_section in(e);
  const float *next_input = input + n;
  const uint32_t both = n < next_n ? n : next_n;
  uint32_t i = 0;
  for (; i < both; ++i) {
    output[i] = out(input[i], e->chunk_buffer[i]);
    e->next_chunk_buffer[i] = in(next_input[i]);
  }
  for (; i < n; ++i) output[i] = out(input[i], e->chunk_buffer[i]);
  for (; i < next_n; ++i) e->next_chunk_buffer[i] = in(next_input[i]);
}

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
  if (recompute_always) {
    // The straightforward order, one sample at a time through everything.
    for (uint32_t i = 0; i < count; ++i) {
      e->chunk_buffer[0] = input_section(e)(input[i]);
      oversampled_chain_run(e, 1);
      output[i] = output_section(e)(input[i], e->chunk_buffer[0]);
    }
    return;
  }
  const uint32_t chunk = uint32_t(engine_chunk);
  uint32_t n = count < chunk ? count : chunk;
  {
    input_section in(e);
    for (uint32_t i = 0; i < n; ++i) e->chunk_buffer[i] = in(input[i]);
  }
  for (uint32_t start = 0; start < count;) {
    oversampled_chain_run(e, n);
    const uint32_t rest = count - start - n, next_n = rest < chunk ? rest : chunk;
    run_output_and_next_input(e, input + start, output + start, n, next_n);
    for (uint32_t i = 0; i < next_n; ++i) e->chunk_buffer[i] = e->next_chunk_buffer[i];
    start += n;
    n = next_n;
  }
}
