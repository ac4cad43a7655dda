// Our declarations of CLAP 1.2's events: the header every event starts with,
// the parameter events the module reads and writes, and the two event lists
// process and flush receive.
#pragma once

#include "abi_base.h"

struct clap_event_header {
  uint32_t size;      // of the whole event, header included
  uint32_t time;      // sample offset within the block
  uint16_t space_id;  // clap_core_event_space_id for the events below
  uint16_t type;      // clap_event_*
  uint32_t flags;     // clap_event_is_live, clap_event_dont_record
};
static_assert(sizeof(clap_event_header) == 16 && offsetof(clap_event_header, space_id) == 8 &&
              offsetof(clap_event_header, type) == 10 && offsetof(clap_event_header, flags) == 12);

inline constexpr uint16_t clap_core_event_space_id = 0;

// flags
inline constexpr uint32_t clap_event_is_live = 1u << 0;      // a user at a control
inline constexpr uint32_t clap_event_dont_record = 1u << 1;  // not for automation

// types in the core space (only those the module reads or writes)
enum : uint16_t {
  clap_event_type_param_value = 5,
  clap_event_type_param_gesture_begin = 7,
  clap_event_type_param_gesture_end = 8,
};

struct clap_event_param_value {
  clap_event_header header;
  clap_id param_id;
  void *cookie;        // clap_param_info.cookie, or null
  int32_t note_id;     // -1: every note
  int16_t port_index;  // -1: every port
  int16_t channel;     // -1: every channel
  int16_t key;         // -1: every key
  double value;        // plain, in the parameter's range
};
static_assert(sizeof(clap_event_param_value) == 56 && offsetof(clap_event_param_value, param_id) == 16 &&
              offsetof(clap_event_param_value, cookie) == 24 &&
              offsetof(clap_event_param_value, note_id) == 32 &&
              offsetof(clap_event_param_value, port_index) == 36 &&
              offsetof(clap_event_param_value, channel) == 38 &&
              offsetof(clap_event_param_value, key) == 40 && offsetof(clap_event_param_value, value) == 48);

// clap_event_type_param_gesture_begin and clap_event_type_param_gesture_end.
struct clap_event_param_gesture {
  clap_event_header header;
  clap_id param_id;
};
static_assert(sizeof(clap_event_param_gesture) == 20 && offsetof(clap_event_param_gesture, param_id) == 16);

// Ordered by time. Valid for the call it is given to.
struct clap_input_events {
  void *ctx;  // the host's own
  // [audio-thread] in process; in flush, the thread flush runs on
  uint32_t (*size)(const clap_input_events *list);
  // [audio-thread] in process; in flush, the thread flush runs on. Null past the end.
  const clap_event_header *(*get)(const clap_input_events *list, uint32_t index);
};
static_assert(sizeof(clap_input_events) == 24);

struct clap_output_events {
  void *ctx;  // the host's own
  // [audio-thread] in process; in flush, the thread flush runs on. The host
  // copies the event; false: it could not take it.
  bool (*try_push)(const clap_output_events *list, const clap_event_header *event);
};
static_assert(sizeof(clap_output_events) == 16);
