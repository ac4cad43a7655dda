// The one-byte lock between an audio wrapper's block and the state calls:
// 0 free, 1 held; taken by an atomic exchange with 1 (ours when the old value
// was 0), released by an atomic exchange with 0, both sequentially
// consistent. The block makes one attempt and never waits; a state call
// spins, yielding the processor between attempts, and holds it only for a
// few stores.
#pragma once

#include <atomic>
#include <cstdint>

// [audio thread] One attempt: true when the lock was free and is now ours.
inline bool values_lock_try(uint8_t *lock) { return std::atomic_ref<uint8_t>(*lock).exchange(1) == 0; }

// [any thread but audio] Waits for the lock.
void values_lock_take(uint8_t *lock);

// [any thread] By the holder only.
inline void values_lock_release(uint8_t *lock) { std::atomic_ref<uint8_t>(*lock).exchange(0); }
