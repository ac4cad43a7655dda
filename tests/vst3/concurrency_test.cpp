// The audio thread processes while a state thread saves and restores in a
// loop: no data race (run under ThreadSanitizer), no torn state, and the
// state is the restored one once the threads are done. And references added
// and released on two threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "controller.h"
#include "processor.h"
#include "state/state_blob.h"
#include "test_objects.h"

namespace {

constexpr ParamID drive_id = 1955105482, mix_id = 907392060;

TEST(vst3_processor_concurrency, state_calls_during_processing) {
  processor *p = make_processor();
  start_processing(p);
  constexpr int rounds = 300;
  const float first[parameter_count] = {10, 20, 30, 40, 50, 0},
              second[parameter_count] = {90, 80, 70, 60, 150, 1};
  std::vector<uint8_t> blobs[2];
  for (int i = 0; i < 2; ++i) {
    size_t size = 0;
    uint8_t *blob = state_blob_save(i ? second : first, 48000, "vst3", &size);
    blobs[i].assign(blob, blob + size);
    std::free(blob);
  }

  bool stop = false;
  std::thread audio([&] {
    test_queue drive(drive_id, {{0, 0.25}, {32, 0.75}});
    test_queue mix(mix_id, {{0, 0.5}});
    test_changes changes;
    changes.queues = {&drive, &mix};
    mono_block block(64, changes.changes());
    for (size_t i = 0; i < block.input.size(); ++i) block.input[i] = float(i % 7) * 0.1f;
    while (!__atomic_load_n(&stop, __ATOMIC_ACQUIRE)) run_block(p, block);
  });

  int saved_ok = 0, restored_ok = 0;
  for (int round = 0; round < rounds; ++round) {
    memory_stream out;
    if (p->component_face->getState(&p->component_face, out.stream()) == kResultOk) {
      float values[parameter_count];
      saved_ok += state_blob_load(out.bytes.data(), out.bytes.size(), values) == 0;
    }
    memory_stream in(blobs[round % 2]);
    restored_ok += p->component_face->setState(&p->component_face, in.stream()) == kResultOk;
  }
  __atomic_store_n(&stop, true, __ATOMIC_RELEASE);
  audio.join();
  EXPECT_EQ(saved_ok, rounds);
  EXPECT_EQ(restored_ok, rounds);

  // The last restore was the second blob. Automation the audio thread took
  // after it may have moved drive and mix on; nothing else has moved.
  mono_block quiet(16);
  run_block(p, quiet);
  const float *v = p->engine.parameter_values;
  EXPECT_TRUE(v[0] == 90 || v[0] == 75) << v[0];
  EXPECT_TRUE(v[3] == 60 || v[3] == 50) << v[3];
  EXPECT_EQ((std::vector<float>{v[1], v[2], v[4], v[5]}), (std::vector<float>{80, 70, 150, 1}));
  // A restore with the audio thread at rest wins over everything.
  memory_stream last(blobs[1]);
  ASSERT_EQ(p->component_face->setState(&p->component_face, last.stream()), kResultOk);
  run_block(p, quiet);
  EXPECT_EQ(std::vector<float>(v, v + parameter_count), std::vector<float>(second, second + parameter_count));
  release(&p->component_face);
}

// A host may add a reference on one thread and release it on another. Two
// threads add and release through different faces at once: no change is lost
// (no release reaches 0 early, the count comes back), and with both threads
// releasing the references the main thread added, only the main thread's
// last release frees the object.
TEST(vst3_reference_counts, two_threads_add_and_release_at_once) {
  constexpr int rounds = 20000;
  processor *p = make_processor();
  controller *c = make_controller();
  ASSERT_TRUE(p && c);
  void *view = c->edit_controller_face->createView(c, "editor");
  ASSERT_NE(view, nullptr);
  struct object {
    const char *what;
    void *faces[2];
    const int32_t *count;
  } objects[] = {
      {"processor", {&p->component_face, &p->audio_processor_face}, &p->refcount},
      {"controller", {&c->edit_controller_face, &c->connection_point_face}, &c->refcount},
      {"view", {view, view}, &reinterpret_cast<plug_view *>(view)->refcount},
  };
  // Runs step(face, n) for n < rounds on two threads at once, one face each;
  // returns the lowest count a release gave back.
  auto on_two_threads = [](const object &o, uint32_t (*step)(void *face)) {
    uint32_t lowest[2] = {~0u, ~0u};
    auto loop = [&](int t) {
      for (int n = 0; n < rounds; ++n) lowest[t] = std::min(lowest[t], step(o.faces[t]));
    };
    std::thread first(loop, 0), second(loop, 1);
    first.join();
    second.join();
    return std::min(lowest[0], lowest[1]);
  };
  for (const object &o : objects) {
    SCOPED_TRACE(o.what);
    auto churn = [](void *face) {
      add_ref(face);
      const uint32_t a = release(query(face, FUnknown_iid));
      return std::min(a, release(face));
    };
    EXPECT_GE(on_two_threads(o, churn), 1u);
    EXPECT_EQ(*o.count, 1);

    for (int n = 0; n < 2 * rounds; ++n) add_ref(o.faces[0]);
    EXPECT_GE(on_two_threads(o, release), 1u);
    EXPECT_EQ(*o.count, 1);
  }
  EXPECT_EQ(release(view), 0u);
  EXPECT_EQ(release(&c->edit_controller_face), 0u);
  EXPECT_EQ(release(&p->component_face), 0u);
}

}  // namespace
