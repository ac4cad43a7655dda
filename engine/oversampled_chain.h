// The engine's processing of a chunk: the input section, upsampling filter,
// clipping stage, heat gain, tone stage, downsampling filter and output
// section, interleaved step by step in one loop (AVX code where the engine
// chose it), or one after the other in the reference build and for a chunk
// too short for the resampling wavefronts.
#pragma once

#include <cstdint>

struct engine;

// The whole engine over a chunk of n ≤ engine_chunk samples. input and
// output may be the same buffer.
void oversampled_chain_process(engine *e, const float *input, float *output, uint32_t n);
