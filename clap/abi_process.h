// Our declarations of CLAP 1.2's process call: the audio buffers and the
// block record.
#pragma once

#include "abi_events.h"

struct clap_audio_buffer {
  float **data32;   // channel_count pointers, or null
  double **data64;  // unused: the module's ports are 32-bit only
  uint32_t channel_count;
  uint32_t latency;        // of this input, in samples
  uint64_t constant_mask;  // bit n: channel n holds one value throughout
};
static_assert(sizeof(clap_audio_buffer) == 32 && offsetof(clap_audio_buffer, channel_count) == 16 &&
              offsetof(clap_audio_buffer, constant_mask) == 24);

struct clap_event_transport;

struct clap_process {
  int64_t steady_time;  // sample counter, or -1
  uint32_t frames_count;
  const clap_event_transport *transport;  // unused
  const clap_audio_buffer *audio_inputs;
  clap_audio_buffer *audio_outputs;
  uint32_t audio_inputs_count;
  uint32_t audio_outputs_count;
  const clap_input_events *in_events;
  const clap_output_events *out_events;
};
static_assert(sizeof(clap_process) == 64 && offsetof(clap_process, frames_count) == 8 &&
              offsetof(clap_process, audio_inputs) == 24 &&
              offsetof(clap_process, audio_inputs_count) == 40 && offsetof(clap_process, in_events) == 48 &&
              offsetof(clap_process, out_events) == 56);
