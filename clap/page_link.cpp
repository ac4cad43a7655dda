/*
 * A lock-free ring carries gestures, and a changed-bit mailbox carries host values; each index or
 * bit set is stored with release and read with acquire, so the data written before it is seen.
 */
#include "page_link.h"

bool page_link_push_gesture(page_link *l, page_gesture g) {
  const uint32_t head = std::atomic_ref<uint32_t>(l->gesture_head).load(std::memory_order_relaxed);
  const uint32_t tail = std::atomic_ref<uint32_t>(l->gesture_tail).load(std::memory_order_acquire);
  // head and tail only grow and wrap as uint32_t, and their difference is the fill: head 3 with
  // tail 4294967295 gives 4. Because the capacity divides 2^32, head % 256 stays continuous across
  // the wrap.
  if (head - tail >= page_gesture_capacity) return false;
  l->gestures[head % page_gesture_capacity] = g;
  std::atomic_ref<uint32_t>(l->gesture_head).store(head + 1, std::memory_order_release);
  return true;
}

bool page_link_pop_gesture(page_link *l, page_gesture *g) {
  const uint32_t tail = std::atomic_ref<uint32_t>(l->gesture_tail).load(std::memory_order_relaxed);
  const uint32_t head = std::atomic_ref<uint32_t>(l->gesture_head).load(std::memory_order_acquire);
  if (tail == head) return false;
  *g = l->gestures[tail % page_gesture_capacity];
  std::atomic_ref<uint32_t>(l->gesture_tail).store(tail + 1, std::memory_order_release);
  return true;
}

bool page_link_note_host_value(page_link *l, int index, float value) {
  if (!std::atomic_ref<uint8_t>(l->editor_open).load(std::memory_order_acquire)) return false;
  std::atomic_ref<float>(l->host_values[index]).store(value, std::memory_order_relaxed);
  std::atomic_ref<uint32_t>(l->host_changed).fetch_or(1u << index, std::memory_order_release);
  // Only the first note after a take returns true, so many values arriving together ask for one
  // callback.
  return std::atomic_ref<uint8_t>(l->callback_asked).exchange(1) == 0;
}

uint32_t page_link_take_host_values(page_link *l, float values[parameter_count]) {
  // The flag is cleared before the bits are taken, so a value noted in between asks for another
  // callback rather than waiting unseen.
  std::atomic_ref<uint8_t>(l->callback_asked).store(0);
  const uint32_t changed = std::atomic_ref<uint32_t>(l->host_changed).exchange(0, std::memory_order_acquire);
  for (int i = 0; i < parameter_count; ++i)
    if (changed & (1u << i))
      values[i] = std::atomic_ref<float>(l->host_values[i]).load(std::memory_order_relaxed);
  return changed;
}
