// State through host streams: the processor's getState and setState, the
// controller's setComponentState, and every way a stream or blob can fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "alloc_hooks.h"
#include "controller.h"
#include "processor.h"
#include "state/state_archive.h"
#include "state/state_blob.h"
#include "state_transfer.h"
#include "test_objects.h"

namespace {

constexpr ParamID drive_id = 1955105482, tone_id = 1278044914, mix_id = 907392060, volume_id = 115099194,
                  bypass_id = 150732888;

// Copies the buffer from state_blob_save into a vector and frees it; the blob defaults to the
// "vst3" format at 48000.
std::vector<uint8_t> blob_of(const float values[parameter_count], const char *format = "vst3",
                             float rate = 48000) {
  size_t size = 0;
  uint8_t *blob = state_blob_save(values, rate, format, &size);
  std::vector<uint8_t> bytes(blob, blob + size);
  std::free(blob);
  return bytes;
}

std::vector<float> engine_values(const processor *p) {
  return std::vector<float>(p->engine.parameter_values, p->engine.parameter_values + parameter_count);
}

struct vst3_state : testing::Test {
  processor *p = make_processor();
  void SetUp() override { start_processing(p); }
  void TearDown() override { release(&p->component_face); }
  tresult get_state(memory_stream &s) { return p->component_face->getState(&p->component_face, s.stream()); }
  tresult set_state(memory_stream &s) { return p->component_face->setState(&p->component_face, s.stream()); }
  // Restored values reach the engine only when a block runs, so checks of engine_values follow one
  // of these.
  void run_quiet_block() {
    mono_block block(16);
    run_block(p, block);
  }
};

TEST_F(vst3_state, get_state_then_set_state_round_trips_all_six_values) {
  test_queue drive(drive_id, {{0, 0.3}}), mix(mix_id, {{0, 0.25}}), bypass(bypass_id, {{0, 1.0}});
  test_changes changes;
  changes.queues = {&drive, &mix, &bypass};
  mono_block block(32, changes.changes());
  run_block(p, block);
  const std::vector<float> saved = engine_values(p);
  memory_stream stream;
  ASSERT_EQ(get_state(stream), kResultOk);

  processor *other = make_processor();
  start_processing(other);
  memory_stream again(stream.bytes);
  ASSERT_EQ(other->component_face->setState(&other->component_face, again.stream()), kResultOk);
  // setState leaves a restore pending; the engine takes it during the next block and the flag
  // returns to 0.
  EXPECT_EQ(other->handover.restore_pending, 1);
  mono_block quiet(16);
  run_block(other, quiet);
  EXPECT_EQ(engine_values(other), saved);
  EXPECT_EQ(other->handover.restore_pending, 0);
  release(&other->component_face);

  // The same bytes into the same processor leave everything as it was.
  memory_stream same(stream.bytes);
  ASSERT_EQ(set_state(same), kResultOk);
  run_quiet_block();
  EXPECT_EQ(engine_values(p), saved);
}

TEST_F(vst3_state, restored_values_are_snapped_and_clamped) {
  struct row {
    const char *what;
    float stored[parameter_count];
    float restored[parameter_count];
  } rows[] = {
      {"bypass 0.7 is on", {50, 50, 50, 100, 100, 0.7f}, {50, 50, 50, 100, 100, 1}},
      {"volume 500 is 200", {50, 50, 50, 100, 500, 0}, {50, 50, 50, 100, 200, 0}},
      {"infinities clamp", {INFINITY, -INFINITY, 50, 100, 100, 0}, {100, 0, 50, 100, 100, 0}},
      {"an LV2 blob loads", {10, 20, 30, 40, 50, 1}, {10, 20, 30, 40, 50, 1}},
  };
  for (const row &r : rows) {
    // The row whose label mentions LV2 is written in the "lv2" format, showing the processor also
    // accepts that blob.
    memory_stream stream(
        blob_of(r.stored, std::string(r.what).find("LV2") != std::string::npos ? "lv2" : "vst3"));
    ASSERT_EQ(set_state(stream), kResultOk) << r.what;
    run_quiet_block();
    EXPECT_EQ(engine_values(p), std::vector<float>(r.restored, r.restored + parameter_count)) << r.what;
  }
}

TEST_F(vst3_state, a_refused_blob_changes_nothing) {
  const float with_nan[parameter_count] = {50, 50, 50, NAN, 100, 0};
  std::vector<uint8_t> nan_mix = blob_of(with_nan);
  const float good[parameter_count] = {10, 10, 10, 10, 10, 1};
  std::vector<uint8_t> cut = blob_of(good);
  // Half of a good blob, so the data ends inside the archive.
  cut.resize(cut.size() / 2);
  std::vector<uint8_t> garbage(1024, 0x41);
  // The inputs are a NaN mix, the cut blob, 1024 bytes of 0x41 and an empty stream.
  for (const std::vector<uint8_t> &bytes : {nan_mix, cut, garbage, std::vector<uint8_t>{}}) {
    memory_stream stream(bytes);
    EXPECT_EQ(set_state(stream), kResultFalse);
    EXPECT_EQ(p->handover.restore_pending, 0);
    run_quiet_block();
    // After each refusal the engine still holds the defaults {50, 50, 50, 100, 100, 0}.
    EXPECT_EQ(engine_values(p), (std::vector<float>{50, 50, 50, 100, 100, 0}));
  }
}

TEST_F(vst3_state, a_stream_is_read_from_its_first_byte_wherever_it_stands) {
  const float values[parameter_count] = {1, 2, 3, 4, 5, 0};
  memory_stream stream(blob_of(values));
  // The stream starts mid-blob; setState still reads from byte zero.
  stream.position = int64_t(stream.bytes.size() / 2);
  ASSERT_EQ(set_state(stream), kResultOk);
  run_quiet_block();
  EXPECT_EQ(engine_values(p), std::vector<float>(values, values + parameter_count));
}

TEST_F(vst3_state, stream_failures_are_reported) {
  const float values[parameter_count] = {1, 2, 3, 4, 5, 0};
  struct row {
    const char *what;
    void (*spoil)(memory_stream &);
  } rows[] = {
      {"seek to the end fails", [](memory_stream &s) { s.fail_seek_end = true; }},
      {"tell fails", [](memory_stream &s) { s.fail_tell = true; }},
      {"seek to the start fails", [](memory_stream &s) { s.fail_seek_set = true; }},
      {"a read comes back short", [](memory_stream &s) { s.read_limit = 100; }},
  };
  // Each row makes one stream call fail or come back short; none may leave a restore pending.
  for (const row &r : rows) {
    memory_stream stream(blob_of(values));
    r.spoil(stream);
    EXPECT_EQ(set_state(stream), kResultFalse) << r.what;
    EXPECT_EQ(p->handover.restore_pending, 0) << r.what;
  }
  EXPECT_EQ(p->component_face->setState(&p->component_face, nullptr), kResultFalse);
  EXPECT_EQ(p->component_face->getState(&p->component_face, nullptr), kResultFalse);
}

TEST_F(vst3_state, out_of_memory_while_reading_or_saving_is_reported) {
  const float values[parameter_count] = {1, 2, 3, 4, 5, 0};
  memory_stream in(blob_of(values));
  // The hook is set around the single call and reset right after, so the fixture's teardown
  // allocates normally.
  alloc_hooks_fail_at(1);
  EXPECT_EQ(set_state(in), kResultFalse);
  alloc_hooks_fail_at(0);
  EXPECT_EQ(p->handover.restore_pending, 0);

  memory_stream out;
  alloc_hooks_fail_at(1);
  EXPECT_EQ(get_state(out), kResultFalse);
  alloc_hooks_fail_at(0);
  // A failed save writes nothing to the stream.
  EXPECT_TRUE(out.bytes.empty());
}

TEST_F(vst3_state, a_short_write_fails_and_keeps_what_was_written) {
  memory_stream out;
  // The stream takes only ten bytes; getState reports the failure and those ten bytes stay
  // written.
  out.write_room = 10;
  EXPECT_EQ(get_state(out), kResultFalse);
  EXPECT_EQ(out.bytes.size(), 10u);
}

// A host that restores and saves again without processing (a switched-off
// plug-in, a project opened and saved) keeps the restored values, with the
// engine's own sample rate; they still reach the engine at the next block.
TEST_F(vst3_state, get_state_right_after_set_state_keeps_the_restored_values) {
  // Bypass 0.7 is snapped to 1, and the blob is written at 96000.
  const float values[parameter_count] = {1, 2, 3, 4, 5, 0.7f}, restored[parameter_count] = {1, 2, 3, 4, 5, 1};
  memory_stream in(blob_of(values, "vst3", 96000));
  ASSERT_EQ(set_state(in), kResultOk);
  memory_stream out;
  ASSERT_EQ(get_state(out), kResultOk);
  // The saved bytes equal a fresh blob of the snapped values at 48000, the rate the fixture's
  // processor was started with, not the 96000 read in.
  EXPECT_EQ(out.bytes, blob_of(restored, "vst3", 48000));
  // No block has run, so the restore is still pending while getState already reports it.
  EXPECT_EQ(p->handover.restore_pending, 1);

  processor *fresh = make_processor();
  start_processing(fresh);
  memory_stream again(out.bytes);
  ASSERT_EQ(fresh->component_face->setState(&fresh->component_face, again.stream()), kResultOk);
  mono_block quiet(16);
  run_block(fresh, quiet);
  EXPECT_EQ(engine_values(fresh), std::vector<float>(restored, restored + parameter_count));
  release(&fresh->component_face);

  run_quiet_block();
  EXPECT_EQ(engine_values(p), std::vector<float>(restored, restored + parameter_count));
}

// Returns the stored sample rate, or -1 when the archive does not parse or the key is missing or
// not four bytes; it also checks the format key reads "vst3".
float saved_sample_rate(const std::vector<uint8_t> &blob) {
  state_archive archive;
  if (state_archive_read(&archive, blob.data(), blob.size()) != 0) return -1;
  size_t length = 0;
  const void *value = byte_map_find(archive.info, "sample_rate", 11, &length);
  float rate = -1;
  if (value && length == 4) std::memcpy(&rate, value, 4);
  size_t format_length = 0;
  const void *format = byte_map_find(archive.info, "format", 6, &format_length);
  EXPECT_EQ(std::string(static_cast<const char *>(format), format_length), "vst3");
  state_archive_free(&archive);
  return rate;
}

// Initialized but never started, the processor saves rate 0; after start_processing at 44100 it
// saves 44100.
TEST(vst3_processor_state, never_activated_saves_sample_rate_zero) {
  processor *p = make_processor();
  p->component_face->base.initialize(&p->component_face, &host_context_stub);
  memory_stream out;
  ASSERT_EQ(p->component_face->getState(&p->component_face, out.stream()), kResultOk);
  EXPECT_EQ(saved_sample_rate(out.bytes), 0.0f);
  start_processing(p, 44100);
  memory_stream active;
  ASSERT_EQ(p->component_face->getState(&p->component_face, active.stream()), kResultOk);
  EXPECT_EQ(saved_sample_rate(active.bytes), 44100.0f);
  release(&p->component_face);
}

TEST(vst3_read_whole_stream, empty_stream_gives_no_buffer_and_large_reads_come_in_pieces) {
  memory_stream empty;
  // Buffer and size start with values that are not the results, so the checks show both were
  // written.
  uint8_t *buffer = reinterpret_cast<uint8_t *>(1);
  size_t size = 99;
  EXPECT_EQ(read_whole_stream(empty.stream(), &buffer, &size), 0);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 0u);

  memory_stream data(std::vector<uint8_t>(5000, 7));
  // Reading from position 4000 of 5000 still returns all 5000 bytes from the start.
  data.position = 4000;
  ASSERT_EQ(read_whole_stream(data.stream(), &buffer, &size), 0);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + size), data.bytes);
  std::free(buffer);
}

// The controller reads the same blob and keeps the values as doubles.
TEST(vst3_controller_state, set_component_state_updates_the_values) {
  controller *c = make_controller();
  auto *e = c->edit_controller_face;
  // Stored as floats; the controller keeps bypass snapped to 1, and volume 150 and tone 75 read
  // back normalized as 0.75.
  const float values[parameter_count] = {25, 75, 10, 0, 150, 0.7f};
  memory_stream stream(blob_of(values));
  stream.position = 3;
  ASSERT_EQ(e->setComponentState(c, stream.stream()), kResultOk);
  EXPECT_EQ(std::vector<double>(c->values, c->values + parameter_count),
            (std::vector<double>{25, 75, 10, 0, 150, 1}));
  EXPECT_DOUBLE_EQ(e->getParamNormalized(c, volume_id), 0.75);
  EXPECT_DOUBLE_EQ(e->getParamNormalized(c, tone_id), 0.75);

  // A NaN volume makes the whole blob refused.
  const float refused[parameter_count] = {1, 1, 1, 1, NAN, 1};
  memory_stream bad(blob_of(refused));
  EXPECT_EQ(e->setComponentState(c, bad.stream()), kResultFalse);
  memory_stream failing(blob_of(values));
  failing.read_limit = 1;
  EXPECT_EQ(e->setComponentState(c, failing.stream()), kResultFalse);
  EXPECT_EQ(e->setComponentState(c, nullptr), kResultFalse);
  // None of the three refused calls changed the volume from the first restore.
  EXPECT_EQ(c->values[4], 150.0);
  memory_stream unused;
  // The controller holds no state of its own; only setComponentState is implemented.
  EXPECT_EQ(e->getState(c, unused.stream()), kNotImplemented);
  EXPECT_EQ(e->setState(c, unused.stream()), kNotImplemented);
  release(c);
}

}  // namespace
