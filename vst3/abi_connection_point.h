// IConnectionPoint, as published. Messages (IMessage) are only passed
// through, never looked into.
#pragma once

#include "abi_base.h"

struct IConnectionPointVtbl {
  FUnknownVtbl unknown;                            // [any thread]
  tresult (*connect)(void *self, void *other);     // [main thread]
  tresult (*disconnect)(void *self, void *other);  // [main thread]
  tresult (*notify)(void *self, void *message);    // [main thread]
};

static_assert(sizeof(IConnectionPointVtbl) == 6 * sizeof(void *));

constexpr vst3_uid IConnectionPoint_iid = vst3_make_uid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
