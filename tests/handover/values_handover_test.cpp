// The values hand-over between a block and the state calls: the lock, a
// block with and without it, what a state call leaves for the next block,
// and what a save copies.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "handover/values_handover.h"
#include "handover/values_lock.h"

namespace {

const float defaults[parameter_count] = {50, 50, 50, 100, 100, 0};

std::vector<float> six(const float *values) { return std::vector<float>(values, values + parameter_count); }

// An engine and a wrapper's host values, both at the defaults.
struct wrapper {
  engine e;
  values_handover h;
  float host_values[parameter_count];
  wrapper() {
    engine_init(&e);
    engine_set_sample_rate(&e, 44100);
    engine_reset(&e);
    values_handover_init(&h);
    for (int i = 0; i < parameter_count; ++i) host_values[i] = h.applied_values[i];
  }
  // One block that takes the given host values (index, value).
  bool block(std::initializer_list<std::pair<int, float>> changes = {}) {
    const bool ours = values_handover_begin(&h, &e, host_values);
    for (auto [index, value] : changes) values_handover_take(&h, &e, ours, host_values, index, value);
    values_handover_end(&h, ours);
    return ours;
  }
};

TEST(values_lock, one_holder_and_a_waiter_that_gets_it_on_release) {
  uint8_t lock = 0;
  ASSERT_TRUE(values_lock_try(&lock));
  EXPECT_FALSE(values_lock_try(&lock));
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    values_lock_take(&lock);
    taken.store(true);
    values_lock_release(&lock);
  });
  // However long the waiter spins, it cannot get past take while we hold it.
  for (int i = 0; i < 1000; ++i) {
    std::this_thread::yield();
    EXPECT_FALSE(taken.load());
  }
  values_lock_release(&lock);
  waiter.join();
  EXPECT_TRUE(taken.load());
  EXPECT_EQ(lock, 0);
}

TEST(values_handover, starts_at_the_defaults_synced_and_free) {
  wrapper w;
  EXPECT_EQ(six(w.h.applied_values), six(defaults));
  EXPECT_EQ(w.h.values_lock, 0);
  EXPECT_EQ(w.h.synced, 1);
  EXPECT_EQ(w.h.restore_pending, 0);
}

TEST(values_handover, a_block_with_the_lock_hands_values_over_at_once) {
  wrapper w;
  EXPECT_TRUE(w.block({{parameter_drive, 80}, {parameter_bypass, 1}}));
  EXPECT_EQ(six(w.e.parameter_values), (std::vector<float>{80, 50, 50, 100, 100, 1}));
  EXPECT_EQ(six(w.h.applied_values), six(w.e.parameter_values));
  EXPECT_EQ(six(w.host_values), six(w.e.parameter_values));
  EXPECT_EQ(w.h.values_lock, 0);
}

// Values that arrive while a state call holds the lock wait in the host
// values; the next block that gets the lock hands them over.
TEST(values_handover, a_block_without_the_lock_only_records) {
  wrapper w;
  values_handover_lock(&w.h);
  EXPECT_FALSE(w.block({{parameter_tone, 20}, {parameter_volume, 150}}));
  EXPECT_EQ(w.h.values_lock, 1);  // never released by a block that did not take it
  EXPECT_EQ(six(w.e.parameter_values), six(defaults));
  EXPECT_EQ(six(w.h.applied_values), six(defaults));
  EXPECT_EQ(w.host_values[parameter_tone], 20);
  values_handover_unlock(&w.h);
  EXPECT_TRUE(w.block());
  EXPECT_EQ(six(w.e.parameter_values), (std::vector<float>{50, 20, 50, 100, 150, 0}));
  EXPECT_EQ(six(w.h.applied_values), six(w.e.parameter_values));
  EXPECT_EQ(w.h.synced, 1);
}

// A restored state wins over host values that arrived meanwhile, reaches
// the engine at the next block and becomes the host values; a value the
// host sends in that same block then replaces it.
TEST(values_handover, a_restore_wins_at_the_next_block) {
  wrapper w;
  const float restored[parameter_count] = {10, 20, 30, 40, 50, 1};
  values_handover_lock(&w.h);
  for (int i = 0; i < parameter_count; ++i) values_handover_restore_value(&w.h, i, restored[i]);
  EXPECT_FALSE(w.block({{parameter_drive, 99}}));
  values_handover_unlock(&w.h);
  EXPECT_EQ(w.h.restore_pending, 1);
  EXPECT_EQ(six(w.e.parameter_values), six(defaults));
  EXPECT_TRUE(w.block({{parameter_heat, 70}}));
  EXPECT_EQ(six(w.e.parameter_values), (std::vector<float>{10, 20, 70, 40, 50, 1}));
  EXPECT_EQ(six(w.host_values), six(w.e.parameter_values));
  EXPECT_EQ(w.h.restore_pending, 0);
  EXPECT_EQ(w.h.synced, 1);
}

// A save copies the engine's values, or a restore still waiting for the next
// block; the sample rate is always the engine's. It leaves the next block to
// reconcile.
TEST(values_handover, a_save_copies_what_the_user_last_set) {
  wrapper w;
  w.block({{parameter_mix, 30}});
  float saved[parameter_count];
  EXPECT_EQ(values_handover_save(&w.h, &w.e, saved), 44100.0f);
  EXPECT_EQ(six(saved), (std::vector<float>{50, 50, 50, 30, 100, 0}));
  EXPECT_EQ(w.h.synced, 0);
  EXPECT_EQ(w.h.values_lock, 0);

  const float restored[parameter_count] = {1, 2, 3, 4, 5, 1};
  values_handover_lock(&w.h);
  for (int i = 0; i < parameter_count; ++i) values_handover_restore_value(&w.h, i, restored[i]);
  values_handover_unlock(&w.h);
  EXPECT_EQ(values_handover_save(&w.h, &w.e, saved), 44100.0f);
  EXPECT_EQ(six(saved), six(restored));
  EXPECT_EQ(w.h.restore_pending, 1);
  w.block();
  EXPECT_EQ(six(w.e.parameter_values), six(restored));
}

}  // namespace
