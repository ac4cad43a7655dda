// The thread rules, as the host's thread-check extension tells them: process
// on an audio thread of its own while the main thread loads and saves state,
// loads presets and reads values; main-thread calls made from the audio
// thread are refused; the plug-in calls the host's main-thread functions on
// the main thread only.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "abi_preset_load.h"
#include "clap_test_host.h"
#include "state/state_blob.h"

namespace {

std::vector<uint8_t> blob_of(const float values[6]) {
  size_t size = 0;
  uint8_t *blob = state_blob_save(values, 48000, "clap", &size);
  std::vector<uint8_t> bytes(blob, blob + size);
  std::free(blob);
  return bytes;
}

TEST(clap_threads, audio_and_main_threads_meet_only_through_the_hand_over) {
  clap_module module(native_path(SKARROW_CLAP_MODULE));
  ASSERT_TRUE(module.factory) << module.file.error;
  clap_test_host host;
  test_plugin p(module.factory, host, 48000);
  ASSERT_TRUE(p.active);
  const auto *state = p.extension<clap_plugin_state>(clap_ext_state);
  const auto *presets = p.extension<clap_plugin_preset_load>(clap_ext_preset_load);
  const float a[6] = {10, 20, 30, 40, 50, 0}, b[6] = {90, 80, 70, 60, 150, 1};
  const std::vector<uint8_t> blob_a = blob_of(a), blob_b = blob_of(b);

  std::atomic<bool> stop = false;
  std::atomic<int> blocks = 0;
  std::thread audio([&] {
    test_block block(64);
    uint32_t n = 0;
    while (!stop) {
      test_events events;
      events.value(n % 64, test_param_ids[n % 5], double(n % 100));
      block.process.in_events = &events.face;
      p.plugin->process(p.plugin, &block.process);
      ++n;
      ++blocks;
    }
  });
  for (int i = 0; i < 300 || blocks < 300; ++i) {
    test_istream in(i % 2 ? blob_b : blob_a, 13);
    ASSERT_TRUE(state->load(p.plugin, &in.face));
    test_ostream out(17);
    ASSERT_TRUE(state->save(p.plugin, &out.face));
    float saved[6];
    ASSERT_EQ(state_blob_load(out.bytes.data(), out.bytes.size(), saved), 0);
    for (int k = 0; k < 6; ++k) ASSERT_LE(saved[k], k == 4 ? 200 : 100);
    ASSERT_TRUE(presets->from_location(p.plugin, 1, nullptr, "Warm Glow"));
    ASSERT_GE(p.value(test_param_ids[4]), 0.0);
  }
  stop = true;
  audio.join();

  // From the audio thread, the main thread's calls are refused.
  bool loaded = true, saved = true, preset = true;
  std::thread([&] {
    test_istream in(blob_a);
    loaded = state->load(p.plugin, &in.face);
    test_ostream out;
    saved = state->save(p.plugin, &out.face);
    preset = presets->from_location(p.plugin, 1, nullptr, "Default");
  }).join();
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(preset);
  EXPECT_TRUE(host.thread_faults.empty()) << host.thread_faults.front();
  EXPECT_GT(host.rescans, 0);
}

}  // namespace
