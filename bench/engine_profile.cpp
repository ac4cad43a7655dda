// One second of the engine at the given rate, for counting instructions:
// settled, or with a lane moving one parameter (by key) or all of them.
//
//   engine_profile [rate] [drive|tone|heat|mix|volume|bypass|all]
#include "bench_engine.h"
#include "float_modes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv) {
  const float rate = argc > 1 ? float(std::atof(argv[1])) : 48000.0f;
  int moving = -1;
  if (argc > 2) {
    if (std::strcmp(argv[2], "all") == 0) moving = bench_all_moving;
    for (int i = 0; i < parameter_count; ++i)
      if (std::strcmp(argv[2], parameter_table[i].key) == 0) moving = i;
    if (moving < 0) {
      std::fprintf(stderr, "unknown parameter %s\n", argv[2]);
      return 2;
    }
  }
  const uint32_t block = 512, blocks = uint32_t(rate) / block;
  engine e;
  std::vector<float> in = bench_engine_setup(&e, rate, block), out(block);
  bench_lane lane{moving};
  uint32_t modes = float_modes_enter();
  for (uint32_t b = 0; b < blocks; ++b) {
    if (moving >= 0) lane.before_block(&e, block, rate);
    engine_process(&e, in.data(), out.data(), block);
  }
  float_modes_leave(modes);
  std::printf("%u samples\n", block * blocks);
  return out[0] > 100.0f;  // keeps the result alive
}
