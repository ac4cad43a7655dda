// The processor through its faces: interfaces and counts, buses, the
// parameter queues at block boundaries, the lock hand-over and the block's
// sample arrays.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <thread>

#include "alloc_hooks.h"
#include "class_ids.h"
#include "engine/float_modes.h"
#include "handover/values_lock.h"
#include "processor.h"
#include "test_objects.h"

namespace {

// Queues carry these host ids; the engine arrays index the same parameters as drive 0, volume 4
// and bypass 5.
constexpr ParamID drive_id = 1955105482, volume_id = 115099194, bypass_id = 150732888;

// Each test gets one processor; the component and audio faces are kept as the void pointers the
// face methods take. TearDown releases through the component face only while p is still set.
struct vst3_processor : testing::Test {
  processor *p = make_processor();
  void *component = &p->component_face;
  void *audio = &p->audio_processor_face;
  void TearDown() override {
    if (p) release(component);
  }
  // This is the engine's own copy, which can lag host_values while another thread holds the values
  // lock.
  float engine_value(int index) const { return p->engine.parameter_values[index]; }
};

TEST_F(vst3_processor, every_face_answers_every_interface_and_counts) {
  void *faces[] = {&p->component_face, &p->audio_processor_face, &p->context_requirements_face,
                   &p->connection_point_face};
  struct row {
    const vst3_uid *iid;
    void *expected;
  } rows[] = {{&FUnknown_iid, faces[0]},
              {&IPluginBase_iid, faces[0]},
              {&IComponent_iid, faces[0]},
              {&IAudioProcessor_iid, faces[1]},
              {&IProcessContextRequirements_iid, faces[2]},
              {&IConnectionPoint_iid, faces[3]},
              {&IEditController_iid, nullptr},
              {&IBStream_iid, nullptr}};
  // The count starts at 1 for the reference make_processor returns, and it is one count shared by
  // all faces. Each answered query adds one, so 4 faces times 6 answered interfaces leaves 25.
  int32_t count = 1;
  for (void *face : faces)
    for (const row &r : rows) {
      EXPECT_EQ(query(face, *r.iid), r.expected);
      if (r.expected) ++count;
      EXPECT_EQ(p->refcount, count);
    }
  // The releases rotate over the faces by count % 4 to show that any face lowers the shared count;
  // for example count 25 releases faces[1] and expects 24, and the loop ends at 1.
  for (; count > 1; --count) EXPECT_EQ(release(faces[count % 4]), uint32_t(count - 1));
  // An add_ref and a release through two other faces return the count to 1, the reference TearDown
  // releases.
  EXPECT_EQ(add_ref(faces[2]), 2u);
  EXPECT_EQ(release(faces[3]), 1u);
}

TEST_F(vst3_processor, initialize_twice_needs_terminate_between) {
  auto *c = p->component_face;
  EXPECT_EQ(c->base.initialize(component, &host_context_stub), kResultOk);
  // A second initialize without terminate is refused, and after terminate it is accepted again.
  EXPECT_EQ(c->base.initialize(component, &host_context_stub), kResultFalse);
  EXPECT_EQ(c->base.terminate(component), kResultOk);
  EXPECT_EQ(c->base.initialize(component, &host_context_stub), kResultOk);
  char cid[16];
  EXPECT_EQ(c->getControllerClassId(component, cid), kResultOk);
  EXPECT_EQ(std::memcmp(cid, controller_cid.bytes, 16), 0);
  EXPECT_EQ(c->getControllerClassId(component, nullptr), kResultFalse);
  EXPECT_EQ(c->setIoMode(component, 0), kNotImplemented);
  EXPECT_EQ(c->getRoutingInfo(component, nullptr, nullptr), kNotImplemented);
}

TEST_F(vst3_processor, buses_are_one_mono_input_and_output) {
  auto *c = p->component_face;
  EXPECT_EQ(c->getBusCount(component, kAudio, kInput), 1);
  EXPECT_EQ(c->getBusCount(component, kAudio, kOutput), 1);
  EXPECT_EQ(c->getBusCount(component, kEvent, kInput), 0);
  // Direction 2 is neither input nor output, so it has no buses rather than an error.
  EXPECT_EQ(c->getBusCount(component, kAudio, 2), 0);
  for (int32_t dir : {kInput, kOutput}) {
    BusInfo bus;
    // The 0x55 fill makes any field that getBusInfo leaves unwritten fail the checks below.
    std::memset(&bus, 0x55, sizeof bus);
    ASSERT_EQ(c->getBusInfo(component, kAudio, dir, 0, &bus), kResultOk);
    EXPECT_EQ(bus.mediaType, kAudio);
    EXPECT_EQ(bus.direction, dir);
    EXPECT_EQ(bus.channelCount, 1);
    EXPECT_EQ(std::u16string(bus.name), dir == kInput ? u"Input" : u"Output");
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.flags, kDefaultActive);
  }
  BusInfo bus;
  struct {
    int32_t type, dir, index;
  } bad[] = {{kEvent, kInput, 0}, {kAudio, kInput, -1}, {kAudio, kOutput, 1}, {kAudio, 2, 0}};
  for (auto b : bad) {
    EXPECT_EQ(c->getBusInfo(component, b.type, b.dir, b.index, &bus), kInvalidArgument);
    EXPECT_EQ(c->activateBus(component, b.type, b.dir, b.index, 1), kInvalidArgument);
  }
}

TEST_F(vst3_processor, only_mono_to_mono_arrangements_and_thirty_two_bit_samples) {
  auto *a = p->audio_processor_face;
  SpeakerArrangement mono = kSpeakerMono, stereo = 3, two[2] = {3, 3};
  EXPECT_EQ(a->setBusArrangements(audio, &mono, 1, &mono, 1), kResultOk);
  // Two buses on a side, or a non-mono input, are refused with kResultFalse, while a negative bus
  // count is an invalid argument.
  EXPECT_EQ(a->setBusArrangements(audio, two, 2, two, 2), kResultFalse);
  EXPECT_EQ(a->setBusArrangements(audio, &stereo, 1, &mono, 1), kResultFalse);
  EXPECT_EQ(a->setBusArrangements(audio, &mono, -1, &mono, 1), kInvalidArgument);
  SpeakerArrangement got = 0;
  EXPECT_EQ(a->getBusArrangement(audio, kOutput, 0, &got), kResultOk);
  EXPECT_EQ(got, kSpeakerMono);
  EXPECT_EQ(a->getBusArrangement(audio, kOutput, 1, &got), kInvalidArgument);
  EXPECT_EQ(a->getBusArrangement(audio, 2, 0, &got), kInvalidArgument);
  EXPECT_EQ(a->canProcessSampleSize(audio, kSample32), kResultOk);
  EXPECT_EQ(a->canProcessSampleSize(audio, kSample64), kNotImplemented);
  EXPECT_EQ(a->getLatencySamples(audio), 0u);
  EXPECT_EQ(a->getTailSamples(audio), 0u);
  EXPECT_EQ(a->setProcessing(audio, 1), kNotImplemented);
  EXPECT_EQ(p->context_requirements_face->getProcessContextRequirements(&p->context_requirements_face), 0u);
  auto *cp = p->connection_point_face;
  EXPECT_EQ(cp->connect(&p->connection_point_face, nullptr), kInvalidArgument);
  // Any non-null peer is accepted; the fixture's own address serves only as a non-null pointer.
  EXPECT_EQ(cp->connect(&p->connection_point_face, this), kResultOk);
  EXPECT_EQ(cp->notify(&p->connection_point_face, nullptr), kResultOk);
  EXPECT_EQ(cp->disconnect(&p->connection_point_face, this), kResultOk);
}

TEST_F(vst3_processor, setup_processing_refuses_rates_that_are_not_positive_numbers) {
  auto *a = p->audio_processor_face;
  p->component_face->base.initialize(component, &host_context_stub);
  // Each rate is refused and the stored rate stays 0. As a float, 1e300 does not fit and 1e-50
  // rounds to zero, so both fall outside the positive numbers the stored rate can hold.
  for (double rate : {0.0, -44100.0, double(NAN), double(INFINITY), 1e300, 1e-50}) {
    ProcessSetup setup{0, kSample32, 512, rate};
    EXPECT_EQ(a->setupProcessing(audio, &setup), kInvalidArgument) << rate;
    EXPECT_EQ(p->configured_sample_rate, 0.0f);
  }
  ProcessSetup setup{0, kSample32, 512, 44100.0};
  EXPECT_EQ(a->setupProcessing(audio, &setup), kResultOk);
  EXPECT_EQ(p->configured_sample_rate, 44100.0f);
}

// The first point applies before the block only at offset 0; the last point
// applies after it only past offset 0; points between never apply.
TEST_F(vst3_processor, queues_give_at_most_their_first_and_last_points) {
  start_processing(p);
  // By the rule above, only 0.2 at offset 0 applies before the block, as drive 20, and 0.8 applies
  // after it, as drive 80; the point at 64 never applies.
  test_queue drive(drive_id, {{0, 0.2}, {64, 0.5}, {128, 0.8}});
  test_changes changes;
  changes.queues = {&drive};
  mono_block block(256, changes.changes());
  for (size_t i = 0; i < block.input.size(); ++i) block.input[i] = 0.5f * std::sin(0.05f * float(i));

  // The same block through an engine given 20 before it.
  engine reference = p->engine;
  engine_set_parameter(&reference, parameter_drive, 20.0f);
  std::vector<float> expected(256);
  uint32_t saved = float_modes_enter();
  engine_process(&reference, block.input.data(), expected.data(), 256);
  float_modes_leave(saved);

  ASSERT_EQ(run_block(p, block), kResultOk);
  EXPECT_EQ(block.output, expected);
  EXPECT_EQ(engine_value(parameter_drive), 80.0f);
}

TEST_F(vst3_processor, queue_points_map_to_plain_values) {
  struct row {
    const char *what;
    ParamID id;
    std::vector<std::pair<int32_t, double>> points;
    int index;
    float before, after;  // engine value after the first and after the second call of the block
  } rows[] = {
      {"single point after offset 0 applies after the block", drive_id, {{100, 0.3}}, 0, 50, 30},
      {"single point at offset 0 applies before", drive_id, {{0, 0.3}}, 0, 30, 30},
      {"bypass 0.49 is off", bypass_id, {{0, 0.49}}, 5, 0, 0},
      {"bypass 0.5 is on", bypass_id, {{0, 0.5}}, 5, 1, 1},
      {"volume 1.7 clamps to 200", volume_id, {{0, 1.7}}, 4, 200, 200},
      {"volume -0.5 clamps to 0", volume_id, {{0, -0.5}}, 4, 0, 0},
      {"an unknown id is ignored", 42, {{0, 0.9}}, 0, 50, 50},
      {"an empty queue is skipped", drive_id, {}, 0, 50, 50},
  };
  for (const row &r : rows) {
    processor *q = make_processor();
    start_processing(q);
    test_queue queue(r.id, r.points);
    test_changes changes;
    // The null first entry checks that a missing queue is skipped before the real one is read.
    changes.queues = {nullptr, &queue};
    mono_block block(64, changes.changes());
    // Only the start of the block: the end call sees the same points again.
    apply_parameter_changes(q, &block.data, true);
    // The plain values follow the rows: drive is normalized times 100 (0.3 gives 30), and volume
    // is times 200, clamped to 0..200 (1.7 gives 340, then 200). Bypass is 1 from 0.5 upward.
    // Drive defaults to 50, which rows that apply nothing keep.
    EXPECT_EQ(q->engine.parameter_values[r.index], r.before) << r.what;
    apply_parameter_changes(q, &block.data, false);
    EXPECT_EQ(q->engine.parameter_values[r.index], r.after) << r.what;
    release(&q->component_face);
  }
}

TEST_F(vst3_processor, a_queue_whose_point_cannot_be_read_is_skipped) {
  start_processing(p);
  test_queue drive(drive_id, {{0, 0.9}});
  // The queue refuses getPoint, so drive keeps its default 50 instead of 90.
  drive.fail_get_point = true;
  test_changes changes;
  changes.queues = {&drive};
  mono_block block(32, changes.changes());
  run_block(p, block);
  EXPECT_EQ(engine_value(parameter_drive), 50.0f);
}

// While a state call holds the lock the block's changes land only in
// host_values; the next block, with the lock free, hands them to the engine.
TEST_F(vst3_processor, changes_wait_while_another_thread_holds_the_lock) {
  start_processing(p);
  bool held = false, done = false;
  // The thread takes the lock as a state call would, clears synced, signals that it holds the
  // lock, then keeps it until the main thread sets done.
  std::thread state_thread([&] {
    values_lock_take(&p->handover.values_lock);
    p->handover.synced = 0;
    // The release store and the acquire load make sure the main thread runs its block only once
    // the lock is really held.
    __atomic_store_n(&held, true, __ATOMIC_RELEASE);
    while (!__atomic_load_n(&done, __ATOMIC_ACQUIRE)) std::this_thread::yield();
    values_lock_release(&p->handover.values_lock);
  });
  while (!__atomic_load_n(&held, __ATOMIC_ACQUIRE)) std::this_thread::yield();

  test_queue volume(volume_id, {{0, 0.75}});
  test_changes changes;
  changes.queues = {&volume};
  mono_block block(64, changes.changes());
  run_block(p, block);
  // The block stores 0.75 times 200, which is 150, in host_values, but it cannot take the lock.
  // The engine and applied_values therefore keep the default 100.
  EXPECT_EQ(p->host_values[parameter_volume], 150.0f);
  EXPECT_EQ(p->handover.applied_values[parameter_volume], 100.0f);
  EXPECT_EQ(engine_value(parameter_volume), 100.0f);

  __atomic_store_n(&done, true, __ATOMIC_RELEASE);
  state_thread.join();
  // This block has no changes of its own; the hand-over alone moves 150 into the engine and
  // applied_values and sets synced back to 1.
  mono_block quiet(64);
  run_block(p, quiet);
  EXPECT_EQ(engine_value(parameter_volume), 150.0f);
  EXPECT_EQ(p->handover.applied_values[parameter_volume], 150.0f);
  EXPECT_EQ(p->handover.synced, 1);
}

// Activation without both buses active, or without a sample rate, leaves
// processing off: every block is silence.
TEST_F(vst3_processor, activation_without_both_buses_or_a_rate_outputs_silence) {
  struct row {
    const char *name;
    bool with_rate;
    bool input_bus_active;
  } rows[] = {{"output bus only", true, false}, {"no sample rate", false, true}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    processor *q = make_processor();
    void *c = &q->component_face;
    q->component_face->base.initialize(c, &host_context_stub);
    ProcessSetup setup{0, kSample32, 512, 44100.0};
    if (r.with_rate) q->audio_processor_face->setupProcessing(&q->audio_processor_face, &setup);
    if (r.input_bus_active) q->component_face->activateBus(c, kAudio, kInput, 0, 1);
    q->component_face->activateBus(c, kAudio, kOutput, 0, 1);
    q->component_face->setActive(c, 1);
    // Activation with a bus or the sample rate missing leaves processing off.
    EXPECT_EQ(q->processing_enabled, 0);
    mono_block block(128);
    std::fill(block.input.begin(), block.input.end(), 0.25f);
    // Output is prefilled with 7 so that the check shows silence was written, not left in place.
    std::fill(block.output.begin(), block.output.end(), 7.0f);
    const tresult result = run_block(q, block);
    // The result is checked only with a rate set; without setupProcessing only the silent output
    // is required.
    if (r.with_rate) {
      EXPECT_EQ(result, kResultOk);
    }
    EXPECT_EQ(block.output, std::vector<float>(128, 0.0f));
    release(c);
  }
}

// Deactivation keeps the processing flag as it is.
TEST_F(vst3_processor, deactivation_keeps_processing_as_it_was) {
  p->component_face->base.initialize(component, &host_context_stub);
  ProcessSetup setup{0, kSample32, 512, 44100.0};
  p->audio_processor_face->setupProcessing(audio, &setup);
  p->component_face->activateBus(component, kAudio, kOutput, 0, 1);
  p->component_face->setActive(component, 1);
  // The flag is decided at setActive(1): with the input bus still off it stays 0, and activating
  // that bus later changes nothing until the next setActive(1). setActive(0) leaves the flag as it
  // found it, whether 0 or 1.
  EXPECT_EQ(p->processing_enabled, 0);
  p->component_face->activateBus(component, kAudio, kInput, 0, 1);
  p->component_face->setActive(component, 0);
  EXPECT_EQ(p->processing_enabled, 0);
  p->component_face->setActive(component, 1);
  EXPECT_EQ(p->processing_enabled, 1);
  p->component_face->setActive(component, 0);
  EXPECT_EQ(p->processing_enabled, 1);
}

TEST_F(vst3_processor, zero_samples_still_take_parameter_changes) {
  start_processing(p);
  test_queue drive(drive_id, {{0, 0.1}});
  test_changes changes;
  changes.queues = {&drive};
  // With zero samples, the point at offset 0 still moves drive to 10 (0.1 times 100), and the null
  // bus arrays show that no buffer is read or written.
  mono_block block(0, changes.changes());
  block.data.inputs = block.data.outputs = nullptr;  // nothing may be touched
  EXPECT_EQ(run_block(p, block), kResultOk);
  EXPECT_EQ(engine_value(parameter_drive), 10.0f);
}

// Blocks whose buses lack channel arrays: no sample array is touched beyond
// what the host gave; an output that exists gets silence.
TEST_F(vst3_processor, missing_channel_buffers_are_never_touched) {
  start_processing(p);
  struct row {
    const char *what;
    bool no_inputs, null_input_channels, null_input_channel, no_outputs, null_output_channels;
    bool output_silent;
  } rows[] = {
      {"no input buses", true, false, false, false, false, true},
      {"input bus without channel array", false, true, false, false, false, true},
      {"input channel pointer null", false, false, true, false, false, true},
      {"no output buses", false, false, false, true, false, false},
      {"output bus without channel array", false, false, false, false, true, false},
  };
  for (const row &r : rows) {
    mono_block block(64);
    std::fill(block.output.begin(), block.output.end(), 9.0f);
    // The comma operator lets one if clear both the bus count and its array.
    if (r.no_inputs) block.data.numInputs = 0, block.data.inputs = nullptr;
    if (r.null_input_channels) block.input_bus.channelBuffers32 = nullptr;
    if (r.null_input_channel) block.input_channels[0] = nullptr;
    if (r.no_outputs) block.data.numOutputs = 0, block.data.outputs = nullptr;
    if (r.null_output_channels) block.output_bus.channelBuffers32 = nullptr;
    EXPECT_EQ(run_block(p, block), kResultOk) << r.what;
    // Rows that still have an output channel must get zeros over the 9 fill. Rows without one must
    // leave the caller's buffer untouched.
    EXPECT_EQ(block.output, std::vector<float>(64, r.output_silent ? 0.0f : 9.0f)) << r.what;
  }
  mono_block wide(64);
  // With 64-bit samples the block is accepted, but the 32-bit output buffer is left as it was.
  wide.data.symbolicSampleSize = kSample64;
  std::fill(wide.output.begin(), wide.output.end(), 9.0f);
  EXPECT_EQ(run_block(p, wide), kResultOk);
  EXPECT_EQ(wide.output, std::vector<float>(64, 9.0f));
  EXPECT_EQ(p->audio_processor_face->process(audio, nullptr), kInvalidArgument);
}

TEST_F(vst3_processor, one_buffer_may_be_both_input_and_output) {
  start_processing(p);
  processor *twin = make_processor();
  start_processing(twin);
  mono_block separate(200), shared(200);
  for (int i = 0; i < 200; ++i)
    separate.input[size_t(i)] = shared.input[size_t(i)] = 0.3f * std::cos(0.1f * float(i));
  // The output channel points at the input buffer, so the block is processed in place. A second
  // processor started the same way processes separate buffers, and the two results must match
  // exactly.
  shared.output_channels[0] = shared.input.data();
  run_block(p, separate);
  run_block(twin, shared);
  EXPECT_EQ(shared.input, separate.output);
  release(&twin->component_face);
}

TEST_F(vst3_processor, the_hosts_float_modes_come_back) {
  start_processing(p);
  mono_block block(32);
  // The host's control register is saved and restored at the end, so later tests run under the
  // modes they started with.
  const uint32_t original = _mm_getcsr();
  for (uint32_t modes : {0u, 0x8040u, 0x8000u, 0x0040u}) {
    // Each case clears the two mode bits under test, sets one combination of them, and requires
    // the block to leave exactly that combination.
    _mm_setcsr((original & ~0x8040u) | modes);
    run_block(p, block);
    EXPECT_EQ(_mm_getcsr() & 0x8040u, modes);
  }
  _mm_setcsr(original);
}

TEST_F(vst3_processor, process_allocates_nothing) {
  start_processing(p);
  test_queue drive(drive_id, {{0, 0.2}, {100, 0.7}});
  test_queue bypass(bypass_id, {{0, 0.9}});
  test_changes changes;
  changes.queues = {&drive, &bypass};
  mono_block block(512, changes.changes());
  // alloc_scope counts the allocations made while it lives. Eight blocks with two queues, one of
  // them with a point after offset 0, must make none.
  alloc_scope scope;
  for (int i = 0; i < 8; ++i) run_block(p, block);
  EXPECT_EQ(scope.count(), 0);
}

}  // namespace
