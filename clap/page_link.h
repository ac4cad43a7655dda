// What travels between the editor page and the audio side of an instance,
// without a lock on either side:
// - the page's gestures, from the main thread to process or flush, which
//   apply each value and hand the host its gesture-begin, value and
//   gesture-end events (a single-producer, single-consumer ring);
// - host values, from process or flush to the main thread, which shows them
//   on the page (the latest value per parameter and a bit per changed one).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/parameters.h"

enum page_gesture_kind : uint8_t { page_gesture_begin, page_gesture_value, page_gesture_end };

struct page_gesture {
  uint8_t kind;  // page_gesture_kind
  uint8_t index;
  float value;  // plain, for page_gesture_value
};

// A power of two: a drag sends a value or two per frame, a block drains all.
constexpr uint32_t page_gesture_capacity = 256;

struct page_link {
  page_gesture gestures[page_gesture_capacity];
  uint32_t gesture_head;               // written by the main thread
  uint32_t gesture_tail;               // written by process and flush
  float host_values[parameter_count];  // through std::atomic_ref
  uint32_t host_changed;               // bit per parameter index
  uint8_t editor_open;                 // set and cleared by the main thread
  uint8_t callback_asked;              // a request_callback is on its way
};

// [main-thread] false when the ring is full (the gesture is dropped).
bool page_link_push_gesture(page_link *l, page_gesture g);
// [audio-thread] or flush's thread: the oldest gesture, false when none.
bool page_link_pop_gesture(page_link *l, page_gesture *g);

// [audio-thread] or flush's thread: records a host value for an open editor.
// Returns true when the main thread must be asked to show it (once until it has).
bool page_link_note_host_value(page_link *l, int index, float value);
// [main-thread] The values changed since the last call: their bits, values
// in values.
uint32_t page_link_take_host_values(page_link *l, float values[parameter_count]);
