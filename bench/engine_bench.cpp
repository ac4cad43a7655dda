#include "bench_engine.h"
#include "float_modes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t block = 512;

void process(benchmark::State &state, bool moving, bool sse2 = false) {
  const float rate = float(state.range(0));
  engine e;
  std::vector<float> in = bench_engine_setup(&e, rate, block), out(block);
  if (sse2) e.use_avx = false;
  uint32_t modes = float_modes_enter();
  int n = 0;
  for (auto _ : state) {
    if (moving) {
      // Drive and tone never settle: every block moves them again.
      ++n;
      engine_set_parameter(&e, parameter_drive, float(n % 2 ? 30 : 70));
      engine_set_parameter(&e, parameter_tone, float(n % 2 ? 80 : 20));
    }
    engine_process(&e, in.data(), out.data(), block);
    benchmark::DoNotOptimize(out.data());
  }
  float_modes_leave(modes);
  state.SetItemsProcessed(int64_t(state.iterations()) * block);
}

void settled(benchmark::State &state) { process(state, false); }
void moving(benchmark::State &state) { process(state, true); }
// The SSE2 code on a processor with AVX, as processors without it run.
void settled_sse2(benchmark::State &state) { process(state, false, true); }

// The limit of the engine: the clipping stage's recursion alone, the solve of
// its oversampled samples with settled coefficients. Each sample's diode
// solve needs the previous sample's state, so no arrangement of the other
// stages can make a sample cheaper than this. Its input is the engine's own:
// the benchmark signal with input gain and DC blocking, upsampled.
void clip_limit(benchmark::State &state) {
  const float rate = float(state.range(0));
  engine e;
  std::vector<float> in = bench_engine_setup(&e, rate, block);
  const uint32_t R = uint32_t(e.oversampling_ratio), n = block * R;
  std::vector<float> stage_in(n), work(n);
  uint32_t modes = float_modes_enter();
  for (uint32_t i = 0; i < block; ++i) {
    float y = dc_blocker_process(&e.input_dc_blockers[0], &e.input_dc_state[0], 4.0f * in[i]);
    in[i] = dc_blocker_process(&e.input_dc_blockers[1], &e.input_dc_state[1], y);
  }
  if (R >= 2) {
    resampler_upsample(&e.upsampler, &e.upsampler_state, in.data(), block, stage_in.data());
  } else {
    stage_in = in;
  }
  work = stage_in;
  clip_stage_process(&e.clip_stage, &e.clip_state, work.data(), n);  // settles the coefficients
  for (auto _ : state) {
    std::memcpy(work.data(), stage_in.data(), n * sizeof(float));
    clip_stage_process(&e.clip_stage, &e.clip_state, work.data(), n);
    benchmark::DoNotOptimize(work.data());
  }
  float_modes_leave(modes);
  state.SetItemsProcessed(int64_t(state.iterations()) * block);
}

}  // namespace

BENCHMARK(settled)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
BENCHMARK(moving)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
BENCHMARK(settled_sse2)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
BENCHMARK(clip_limit)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);

namespace {

// The usual console table, and at the end the settled engine's time per
// sample over the limit's at each rate.
struct limit_reporter : benchmark::ConsoleReporter {
  std::map<std::string, double> ns_per_sample;  // by run name, CPU time

  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        ns_per_sample[run.benchmark_name()] = run.GetAdjustedCPUTime() / block;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char *rate : {"44100", "48000", "96000", "192000"}) {
      auto engine_time = ns_per_sample.find(std::string("settled/") + rate);
      auto limit_time = ns_per_sample.find(std::string("clip_limit/") + rate);
      if (engine_time == ns_per_sample.end() || limit_time == ns_per_sample.end()) continue;
      std::printf("%6s Hz: engine %6.1f ns/sample, limit %6.1f ns/sample, engine/limit %.2f\n", rate,
                  engine_time->second, limit_time->second, engine_time->second / limit_time->second);
    }
  }
};

}  // namespace

int main(int argc, char **argv) {
  // Another output format (--benchmark_format=json) gets the library's own reporter.
  bool console = true;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) console = std::strcmp(argv[i] + 19, "console") == 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  limit_reporter reporter;
  if (console) {
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
