// Reference counts of the module's objects. A host may add a reference on
// one thread and release it on another (tearing down on a worker), so every
// change is one atomic read-modify-write: no change is lost, and exactly one
// release sees the count reach 0.
#pragma once

#include <atomic>
#include <cstdint>

// [any thread] Both return the new count.
inline int32_t refcount_add(int32_t &count) { return std::atomic_ref<int32_t>(count).fetch_add(1) + 1; }
inline int32_t refcount_release(int32_t &count) { return std::atomic_ref<int32_t>(count).fetch_sub(1) - 1; }
