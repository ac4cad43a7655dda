// What the processor offers beyond the SSE2 every x86-64 has, asked once when
// an engine is set up (never while processing).
#pragma once

#include <cpuid.h>

// AVX in the processor and its 256-bit registers saved by the system.
inline bool cpu_has_avx() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  unsigned low, high;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (low & 6u) == 6u;  // XMM and YMM state enabled
}

// AVX2 besides: integer operations in 256-bit registers too.
inline bool cpu_has_avx2() {
  unsigned a, b, c, d;
  if (!cpu_has_avx() || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & bit_AVX2) != 0;
}
