// The oversampled part of the engine over a chunk: upsampling filter,
// clipping stage, heat gain, tone stage and downsampling filter, interleaved
// sample by sample (AVX code where the engine chose it), or one stage after
// the other in the reference build.
#pragma once

#include <cstdint>

struct engine;

// The n base-rate samples of chunk_buffer through the chain and back into
// chunk_buffer.
void oversampled_chain_run(engine *e, uint32_t n);
