// The Linux host's run loop, as published: a plug-in registers an event
// handler for a file descriptor (called on the host's UI thread when it is
// readable) and timers. The host offers it through the plug frame.
#pragma once

#include "abi_base.h"

struct IEventHandlerVtbl {
  FUnknownVtbl unknown;                   // [any thread]
  void (*onFDIsSet)(void *self, int fd);  // [main thread] the descriptor is readable
};

struct ITimerHandlerVtbl {
  FUnknownVtbl unknown;         // [any thread]
  void (*onTimer)(void *self);  // [main thread]
};

struct IEventHandler {
  const IEventHandlerVtbl *vtbl;
};

struct ITimerHandler {
  const ITimerHandlerVtbl *vtbl;
};

// The host's; the view calls it only from the host's UI thread.
struct IRunLoopVtbl {
  FUnknownVtbl unknown;                                                                 // [any thread]
  tresult (*registerEventHandler)(void *self, IEventHandler *handler, int fd);          // [main thread]
  tresult (*unregisterEventHandler)(void *self, IEventHandler *handler);                // [main thread]
  tresult (*registerTimer)(void *self, ITimerHandler *handler, uint64_t milliseconds);  // [main thread]
  tresult (*unregisterTimer)(void *self, ITimerHandler *handler);                       // [main thread]
};

struct IRunLoop {
  const IRunLoopVtbl *vtbl;
};

static_assert(sizeof(IEventHandlerVtbl) == 4 * sizeof(void *));
static_assert(sizeof(ITimerHandlerVtbl) == 4 * sizeof(void *));
static_assert(sizeof(IRunLoopVtbl) == 7 * sizeof(void *));

constexpr vst3_uid IEventHandler_iid = vst3_make_uid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
constexpr vst3_uid ITimerHandler_iid = vst3_make_uid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
constexpr vst3_uid IRunLoop_iid = vst3_make_uid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
