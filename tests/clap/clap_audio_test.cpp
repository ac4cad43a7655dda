// The module's audio against the engine driven directly with the same values
// at the same sample offsets: bit for bit, at several rates, with events
// inside blocks and several in one, blocks of one sample, in-place buffers,
// deactivate/activate and subnormal input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "clap_test_host.h"
#include "engine/engine.h"
#include "engine/float_modes.h"

namespace {

struct timed_value {
  uint32_t time;
  int index;
  double value;
};

struct block_plan {
  uint32_t frames;
  std::vector<timed_value> values;
};

// The engine as the module should drive it: parameters set at their offsets,
// the block processed in the pieces between, flush-to-zero on.
struct reference {
  std::unique_ptr<engine> e = std::make_unique<engine>();
  explicit reference(float rate) {
    engine_init(e.get());
    engine_set_sample_rate(e.get(), rate);
    engine_reset(e.get());
  }
  void run(const block_plan &plan, const float *in, float *out) {
    const uint32_t saved = float_modes_enter();
    uint32_t done = 0;
    for (const timed_value &v : plan.values) {
      if (v.time > done) {
        engine_process(e.get(), in + done, out + done, v.time - done);
        done = v.time;
      }
      double x = v.value;
      const parameter_info &p = parameter_table[v.index];
      x = x < p.min ? p.min : x > p.max ? p.max : x;
      if (p.toggle) x = std::trunc(x);
      engine_set_parameter(e.get(), v.index, float(x));
    }
    engine_process(e.get(), in + done, out + done, plan.frames - done);
    float_modes_leave(saved);
  }
};

std::vector<float> signal(uint32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> x(n);
  for (float &v : x) v = d(rng) * 0.5f + 0.4f * std::sin(float(v) * 0.01f);
  return x;
}

// Random blocks (one sample among them) with up to four events each, at
// random offsets in time order.
std::vector<block_plan> plans(uint32_t seed, int blocks) {
  std::mt19937 rng(seed);
  std::vector<block_plan> out;
  for (int b = 0; b < blocks; ++b) {
    block_plan plan;
    plan.frames = b % 7 == 3 ? 1 : 1 + rng() % 700;
    const int count = int(rng() % 5);
    for (int i = 0; i < count; ++i) {
      const int index = int(rng() % 6);
      const double max = parameter_table[index].max;
      plan.values.push_back({uint32_t(rng() % plan.frames), index, (double(rng() % 1000) / 900.0) * max});
    }
    std::sort(plan.values.begin(), plan.values.end(),
              [](const timed_value &a, const timed_value &b) { return a.time < b.time; });
    out.push_back(plan);
  }
  return out;
}

struct clap_audio_fixture : testing::Test {
  clap_module module{native_path(SKARROW_CLAP_MODULE)};
  clap_test_host host;
  void SetUp() override { ASSERT_TRUE(module.factory) << module.file.error; }

  // Runs every plan through the plug-in and the reference; the first
  // difference fails.
  void compare(test_plugin &p, reference &r, const std::vector<block_plan> &blocks, bool in_place,
               uint32_t seed) {
    uint32_t block_index = 0;
    for (const block_plan &plan : blocks) {
      const std::vector<float> in = signal(plan.frames, seed + block_index);
      test_block block(plan.frames, in_place);
      block.input.assign(in.begin(), in.end());  // in the buffer the block points at
      test_events events;
      for (const timed_value &v : plan.values) events.value(v.time, test_param_ids[v.index], v.value);
      block.process.in_events = &events.face;
      ASSERT_EQ(p.plugin->process(p.plugin, &block.process), clap_process_continue);
      std::vector<float> expected(plan.frames);
      r.run(plan, in.data(), expected.data());
      const float *got = in_place ? block.input.data() : block.output.data();
      ASSERT_EQ(std::memcmp(got, expected.data(), plan.frames * sizeof(float)), 0) << "block " << block_index;
      ++block_index;
    }
  }
};

using clap_audio_test = clap_audio_fixture;

TEST_F(clap_audio_test, bit_identical_to_the_engine_at_several_rates) {
  for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(testing::Message() << rate << (in_place ? " in place" : ""));
      test_plugin p(module.factory, host, rate);
      ASSERT_TRUE(p.active);
      reference r(rate);
      compare(p, r, plans(uint32_t(rate) + in_place, 40), in_place, 7);
    }
  }
}

TEST_F(clap_audio_test, several_events_in_one_block_each_at_its_own_sample) {
  test_plugin p(module.factory, host, 48000);
  reference r(48000);
  block_plan plan{256, {{0, 0, 10}, {1, 0, 90}, {1, 3, 40}, {64, 2, 0}, {200, 5, 1}, {255, 4, 180}}};
  compare(p, r, {plan, {1, {{0, 5, 0}}}, plan}, false, 3);
  // A change at 64 makes the output differ from sample 64 on, not before.
  test_plugin q(module.factory, host, 48000);
  test_block a(128), b(128);
  const std::vector<float> in = signal(128, 9);
  a.input.assign(in.begin(), in.end());
  b.input.assign(in.begin(), in.end());
  test_events only_late;
  only_late.value(64, test_param_ids[4], 0);
  b.process.in_events = &only_late.face;
  q.plugin->process(q.plugin, &a.process);
  test_plugin q2(module.factory, host, 48000);
  q2.plugin->process(q2.plugin, &b.process);
  EXPECT_EQ(std::memcmp(a.output.data(), b.output.data(), 64 * sizeof(float)), 0);
  EXPECT_NE(a.output[64], b.output[64]);
}

TEST_F(clap_audio_test, deactivate_and_activate_start_over_at_the_new_rate) {
  test_plugin p(module.factory, host, 44100);
  reference first(44100);
  compare(p, first, plans(5, 10), false, 11);
  p.plugin->stop_processing(p.plugin);
  p.plugin->deactivate(p.plugin);
  // A rate the engine cannot run at is refused, and the plug-in stays inactive.
  for (double rate : {0.0, -48000.0, double(NAN), double(INFINITY), 1e300, 1e-50})
    EXPECT_FALSE(p.plugin->activate(p.plugin, rate, 1, 4096)) << rate;
  ASSERT_TRUE(p.plugin->activate(p.plugin, 96000, 1, 4096));
  p.plugin->start_processing(p.plugin);
  // The reference keeps its parameter values and starts over at the new rate.
  engine_set_sample_rate(first.e.get(), 96000);
  engine_reset(first.e.get());
  compare(p, first, plans(6, 10), false, 12);
  // reset clears the signal state as the engine's reset does.
  p.plugin->reset(p.plugin);
  engine_reset(first.e.get());
  compare(p, first, plans(7, 5), true, 13);
}

TEST_F(clap_audio_test, subnormal_input_is_flushed_and_the_callers_modes_come_back) {
  test_plugin p(module.factory, host, 48000);
  reference r(48000);
  test_block block(512);
  for (size_t i = 0; i < block.input.size(); ++i) block.input[i] = (i % 2 ? 1 : -1) * 1e-41f * float(i % 13);
  const std::vector<float> in = block.input;
  const uint32_t before = _mm_getcsr();
  _mm_setcsr(before & ~float_modes_bits);
  p.plugin->process(p.plugin, &block.process);
  const uint32_t after = _mm_getcsr();
  _mm_setcsr(before);
  EXPECT_EQ(after & float_modes_bits, 0u);
  std::vector<float> expected(512);
  r.run({512, {}}, in.data(), expected.data());
  EXPECT_EQ(std::memcmp(block.output.data(), expected.data(), 512 * sizeof(float)), 0);
  for (float v : block.output) EXPECT_FALSE(std::fpclassify(v) == FP_SUBNORMAL);
}

TEST_F(clap_audio_test, a_block_without_ports_or_input_is_silent_or_untouched) {
  test_plugin p(module.factory, host, 48000);
  test_block block(32);
  block.output.assign(32, 5.0f);
  block.out_port.constant_mask = 1;
  block.process.audio_inputs_count = 0;
  EXPECT_EQ(p.plugin->process(p.plugin, &block.process), clap_process_continue);
  EXPECT_EQ(block.output, std::vector<float>(32, 0.0f));
  EXPECT_EQ(block.out_port.constant_mask, 0u);
  block.process.audio_outputs_count = 0;
  EXPECT_EQ(p.plugin->process(p.plugin, &block.process), clap_process_continue);
  EXPECT_EQ(p.plugin->process(p.plugin, nullptr), clap_process_error);
}

}  // namespace
