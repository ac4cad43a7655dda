// The page's gestures that the host heard begin and not yet end, one bit per
// parameter index: what a view that closes must still end, so the host's
// automation leaves touch mode and its undo step closes. Kept by the modules
// of both platforms on the host's user-interface thread.
#pragma once

#include <cstdint>

struct editor_gestures {
  uint64_t open;
};

inline constexpr uint32_t editor_gestures_max = 64;  // bits of open

// [main thread]
inline void editor_gestures_began(editor_gestures *g, uint32_t index) {
  if (index < editor_gestures_max) g->open |= uint64_t(1) << index;
}
inline void editor_gestures_ended(editor_gestures *g, uint32_t index) {
  if (index < editor_gestures_max) g->open &= ~(uint64_t(1) << index);
}

// [main thread]
inline bool editor_gestures_held(const editor_gestures *g, uint32_t index) {
  return index < editor_gestures_max && (g->open >> index & 1);
}

// [main thread] Calls end(index) for every open gesture, lowest index first.
// They are forgotten first, so a host that calls back in ends none twice.
template <class End>
void editor_gestures_end_all(editor_gestures *g, End end) {
  const uint64_t open = g->open;
  g->open = 0;
  for (uint32_t i = 0; i < editor_gestures_max; ++i)
    if (open >> i & 1) end(i);
}
