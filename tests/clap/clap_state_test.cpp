// Saving and loading through the state extension: the one blob with "format"
// "clap", streams that move a few bytes per call, refused blobs, loaded
// values visible before any audio, and the thread rule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "clap_test_host.h"
#include "state/state_archive.h"
#include "state/state_blob.h"
#include "tests/state/refused_blobs.h"

namespace {

// state_blob_save returns a malloc'd buffer that the caller owns. It is copied into a vector and
// then released with std::free. The rate is fixed at 44100.
std::vector<uint8_t> blob_of(const float values[6], const char *format) {
  size_t size = 0;
  uint8_t *blob = state_blob_save(values, 44100, format, &size);
  std::vector<uint8_t> bytes(blob, blob + size);
  std::free(blob);
  return bytes;
}

// Returns "unreadable" when the archive does not parse and "missing" when the key is absent. In
// both of the other cases the archive is freed before returning.
std::string info_text(const std::vector<uint8_t> &blob, const char *key) {
  state_archive a;
  if (state_archive_read(&a, blob.data(), blob.size()) != 0) return "unreadable";
  std::string out = "missing";
  size_t length = 0;
  if (const void *v = byte_map_find(a.info, key, std::strlen(key), &length))
    out.assign(static_cast<const char *>(v), length);
  state_archive_free(&a);
  return out;
}

struct clap_state_fixture : testing::Test {
  clap_module module{native_path(SKARROW_CLAP_MODULE)};
  clap_test_host host;
  void SetUp() override { ASSERT_TRUE(module.factory) << module.file.error; }
  static const clap_plugin_state *state(const test_plugin &p) {
    return p.extension<clap_plugin_state>(clap_ext_state);
  }
};

using clap_state_test = clap_state_fixture;

// Drive is 80 and bypass is 1, with the rest at their defaults. The save stream accepts at most 5
// bytes per write.
TEST_F(clap_state_test, save_writes_the_one_blob_a_few_bytes_at_a_time) {
  test_plugin p(module.factory, host, 48000);
  test_events events;
  events.value(0, test_param_ids[0], 80);
  events.value(0, test_param_ids[5], 1);
  test_block block(8);
  block.process.in_events = &events.face;
  p.plugin->process(p.plugin, &block.process);
  test_ostream out(5);
  ASSERT_TRUE(state(p)->save(p.plugin, &out.face));
  float loaded[6];
  ASSERT_EQ(state_blob_load(out.bytes.data(), out.bytes.size(), loaded), 0);
  EXPECT_EQ(std::vector<float>(loaded, loaded + 6), (std::vector<float>{80, 50, 50, 100, 100, 1}));
  EXPECT_EQ(info_text(out.bytes, "format"), "clap");
  EXPECT_EQ(info_text(out.bytes, "platform"), SKARROW_PLATFORM_NAME);
  // Saving the same state in one go must give the same bytes, so the chunked writes are
  // reassembled rather than dropped or repeated.
  test_ostream whole;
  ASSERT_TRUE(state(p)->save(p.plugin, &whole.face));
  EXPECT_EQ(whole.bytes, out.bytes);
  // A stream that fails part way, or takes nothing, fails the save.
  test_ostream short_room(7);
  // With room of 100 and 7 bytes per write, the stream refuses once 100 bytes are in. The save
  // must then fail, so the blob must be longer than 100 bytes.
  short_room.room = 100;
  EXPECT_FALSE(state(p)->save(p.plugin, &short_room.face));
  // A chunk of 0 makes every write return 0. The save fails rather than retrying forever.
  test_ostream none(0);
  EXPECT_FALSE(state(p)->save(p.plugin, &none.face));
}

TEST_F(clap_state_test, loaded_values_show_at_once_before_any_audio) {
  const float stored[6] = {10, 20, 30, 40, 150, 1};
  // The instance is tried inactive (rate 0) and active. The blob, labelled with format "vst3", is
  // read 3 bytes at a time.
  for (double rate : {0.0, 48000.0}) {
    test_plugin p(module.factory, host, rate);
    test_istream in(blob_of(stored, "vst3"), 3);
    ASSERT_TRUE(state(p)->load(p.plugin, &in.face));
    // The load consumed the whole stream.
    EXPECT_EQ(in.position, in.bytes.size());
    EXPECT_EQ(p.values(), (std::vector<double>{10, 20, 30, 40, 150, 1}));
    test_ostream out;
    ASSERT_TRUE(state(p)->save(p.plugin, &out.face));
    float saved[6];
    ASSERT_EQ(state_blob_load(out.bytes.data(), out.bytes.size(), saved), 0);
    EXPECT_EQ(std::vector<float>(saved, saved + 6), std::vector<float>(stored, stored + 6));
    // Each load asks the host for a values rescan, so two loads give two rescans in total.
    EXPECT_EQ(host.last_rescan_flags, clap_param_rescan_values);
  }
  EXPECT_EQ(host.rescans, 2);
  // A state loaded before activation is there from the first sample.
  test_plugin late(module.factory, host, 0);
  test_istream in(blob_of(stored, "lv2"));
  ASSERT_TRUE(state(late)->load(late.plugin, &in.face));
  ASSERT_TRUE(late.plugin->activate(late.plugin, 48000, 1, 64));
  late.active = true;
  EXPECT_EQ(late.values(), (std::vector<double>{10, 20, 30, 40, 150, 1}));
}

TEST_F(clap_state_test, loaded_values_are_clamped_and_bypass_snapped) {
  test_plugin p(module.factory, host, 48000);
  // A loaded value is clamped and bypass is rounded: 500 gives 100, -1 gives 0, 1e30 gives 200,
  // and 0.7 gives 1. This differs from host events, where 0.99 is cast down to 0.
  const float stored[6] = {500, -1, 30, 40, 1e30f, 0.7f};
  test_istream in(blob_of(stored, "lv2"));
  ASSERT_TRUE(state(p)->load(p.plugin, &in.face));
  EXPECT_EQ(p.values(), (std::vector<double>{100, 0, 30, 40, 200, 1}));
}

TEST_F(clap_state_test, refused_blobs_and_failing_streams_change_nothing) {
  test_plugin p(module.factory, host, 48000);
  test_events events;
  events.value(0, test_param_ids[1], 33);
  test_block block(8);
  block.process.in_events = &events.face;
  p.plugin->process(p.plugin, &block.process);
  test_ostream before;
  ASSERT_TRUE(state(p)->save(p.plugin, &before.face));
  // Each refused blob is read 11 bytes per call. The failing stream serves 16-byte reads of an
  // acceptable blob and then returns -1 once 32 bytes are out.
  auto cases = refused_state_blobs();
  test_istream failing(accepted_odd_blob(), 16);
  failing.fail_after = 32;
  for (const auto &[name, bytes] : cases) {
    test_istream in(bytes, 11);
    EXPECT_FALSE(state(p)->load(p.plugin, &in.face)) << name;
  }
  EXPECT_FALSE(state(p)->load(p.plugin, &failing.face));
  EXPECT_FALSE(state(p)->load(p.plugin, nullptr));
  test_ostream after;
  ASSERT_TRUE(state(p)->save(p.plugin, &after.face));
  // Identical saves before and after, with no rescan, show that none of the refused loads touched
  // the values.
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(host.rescans, 0);
  // The builder's good blob does load.
  test_istream good(accepted_odd_blob());
  EXPECT_TRUE(state(p)->load(p.plugin, &good.face));
}

// Calls the interface keeps to the main thread are refused elsewhere, as
// the host's thread check tells; the plug-in calls the host's main-thread
// functions only there. A host without the check is trusted.
TEST_F(clap_state_test, main_thread_calls_follow_the_hosts_thread_check) {
  test_plugin p(module.factory, host, 0);
  const float stored[6] = {1, 2, 3, 4, 5, 0};
  // From here the host reports every call as off the main thread. Load, save and activate all
  // refuse, and the value stays at its default of 50.
  host.claim_not_main = true;
  test_istream in(blob_of(stored, "clap"));
  EXPECT_FALSE(state(p)->load(p.plugin, &in.face));
  test_ostream out;
  EXPECT_FALSE(state(p)->save(p.plugin, &out.face));
  EXPECT_FALSE(p.plugin->activate(p.plugin, 48000, 1, 64));
  host.claim_not_main = false;
  EXPECT_EQ(p.value(test_param_ids[0]), 50);
  test_istream again(blob_of(stored, "clap"));
  EXPECT_TRUE(state(p)->load(p.plugin, &again.face));
  // No fault was recorded, so the plug-in called none of the host's main-thread functions while it
  // was told it was off the main thread.
  EXPECT_TRUE(host.thread_faults.empty());

  clap_test_host plain;
  // This host offers no thread check. Activation and load proceed even though claim_not_main is
  // set.
  plain.offer_thread_check = false;
  plain.claim_not_main = true;
  test_plugin q(module.factory, plain, 48000);
  EXPECT_TRUE(q.active);
  test_istream third(blob_of(stored, "clap"));
  EXPECT_TRUE(state(q)->load(q.plugin, &third.face));
}

}  // namespace
