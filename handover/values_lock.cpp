/*
 * Blocking acquisition: repeats the single exchange attempt, yielding the thread between failures.
 */
#include "values_lock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

void values_lock_take(uint8_t *lock) {
  while (!values_lock_try(lock)) {
#if defined(_WIN32)
    SwitchToThread();
#else
    sched_yield();
#endif
  }
}
