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

// moving: the parameter a lane moves before every block, bench_all_moving
// for all six, or -1 for none (settled).
void process(benchmark::State &state, int moving, bool sse2 = false) {
  const float rate = float(state.range(0));
  engine e;
  std::vector<float> in = bench_engine_setup(&e, rate, block), out(block);
  if (sse2) e.use_avx = false;
  bench_lane lane{moving};
  uint32_t modes = float_modes_enter();
  for (auto _ : state) {
    if (moving >= 0) lane.before_block(&e, block, rate);
    engine_process(&e, in.data(), out.data(), block);
    benchmark::DoNotOptimize(out.data());
  }
  float_modes_leave(modes);
  state.SetItemsProcessed(int64_t(state.iterations()) * block);
}

void settled(benchmark::State &state) { process(state, -1); }
// The SSE2 code on a processor with AVX, as processors without it run.
void settled_sse2(benchmark::State &state) { process(state, -1, true); }
void moving_all_sse2(benchmark::State &state) { process(state, bench_all_moving, true); }

// The cases with a moving lane, by name: "moving_drive" ... "moving_all".
const char *moving_name(int index) {
  static const char *const names[] = {"moving_drive",  "moving_tone",   "moving_heat", "moving_mix",
                                      "moving_volume", "moving_bypass", "moving_all"};
  return names[index];
}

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

constexpr int bench_rates[] = {44100, 48000, 96000, 192000};

void register_benchmarks() {
  auto at_rates = [](benchmark::internal::Benchmark *b) {
    for (int rate : bench_rates) b->Arg(rate);
  };
  at_rates(benchmark::RegisterBenchmark("settled", settled));
  for (int i = 0; i <= bench_all_moving; ++i)
    at_rates(benchmark::RegisterBenchmark(moving_name(i), [i](benchmark::State &s) { process(s, i); }));
  at_rates(benchmark::RegisterBenchmark("settled_sse2", settled_sse2));
  at_rates(benchmark::RegisterBenchmark("moving_all_sse2", moving_all_sse2));
  at_rates(benchmark::RegisterBenchmark("clip_limit", clip_limit));
}

namespace {

// The usual console table, and at the end the settled engine's time per
// sample over the limit's at each rate.
struct limit_reporter : benchmark::ConsoleReporter {
  std::map<std::string, double> ns_per_sample;  // by run name, CPU time

  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      // With repetitions, the median (reported after the single runs) wins.
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        ns_per_sample[run.benchmark_name()] = run.GetAdjustedCPUTime() / block;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        ns_per_sample[run.run_name.str()] = run.GetAdjustedCPUTime() / block;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (int r : bench_rates) {
      const std::string rate = std::to_string(r);
      auto engine_time = ns_per_sample.find("settled/" + rate);
      auto limit_time = ns_per_sample.find("clip_limit/" + rate);
      if (engine_time == ns_per_sample.end()) continue;
      if (limit_time != ns_per_sample.end())
        std::printf("%6s Hz: engine %6.1f ns/sample, limit %6.1f ns/sample, engine/limit %.2f\n",
                    rate.c_str(), engine_time->second, limit_time->second,
                    engine_time->second / limit_time->second);
      for (int i = 0; i <= bench_all_moving; ++i) {
        auto moving_time = ns_per_sample.find(std::string(moving_name(i)) + "/" + rate);
        if (moving_time == ns_per_sample.end()) continue;
        std::printf("%6s Hz: %-14s %6.1f ns/sample, %.2fx settled\n", rate.c_str(), moving_name(i),
                    moving_time->second, moving_time->second / engine_time->second);
      }
      auto sse2_settled = ns_per_sample.find("settled_sse2/" + rate);
      auto sse2_moving = ns_per_sample.find("moving_all_sse2/" + rate);
      if (sse2_settled != ns_per_sample.end() && sse2_moving != ns_per_sample.end())
        std::printf("%6s Hz: SSE2 moving_all %6.1f ns/sample, %.2fx SSE2 settled\n", rate.c_str(),
                    sse2_moving->second, sse2_moving->second / sse2_settled->second);
    }
  }
};

}  // namespace

int main(int argc, char **argv) {
  // Another output format (--benchmark_format=json) gets the library's own reporter.
  bool console = true;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0)
      console = std::strcmp(argv[i] + 19, "console") == 0;
  register_benchmarks();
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
