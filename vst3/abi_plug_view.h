// IPlugView, IPlugFrame and the view rectangle, as published.
#pragma once

#include "abi_base.h"

using FIDString = const char *;

struct ViewRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

static_assert(sizeof(ViewRect) == 16 && offsetof(ViewRect, right) == 8);

struct IPlugFrame;

struct IPlugViewVtbl {
  FUnknownVtbl unknown;                                                              // [any thread]
  tresult (*isPlatformTypeSupported)(void *self, FIDString type);                    // [main thread]
  tresult (*attached)(void *self, void *parent, FIDString type);                     // [main thread]
  tresult (*removed)(void *self);                                                    // [main thread]
  tresult (*onWheel)(void *self, float distance);                                    // [main thread]
  tresult (*onKeyDown)(void *self, char16 key, int16_t keyCode, int16_t modifiers);  // [main thread]
  tresult (*onKeyUp)(void *self, char16 key, int16_t keyCode, int16_t modifiers);    // [main thread]
  tresult (*getSize)(void *self, ViewRect *size);                                    // [main thread]
  tresult (*onSize)(void *self, ViewRect *newSize);                                  // [main thread]
  tresult (*onFocus)(void *self, TBool state);                                       // [main thread]
  tresult (*setFrame)(void *self, IPlugFrame *frame);                                // [main thread]
  tresult (*canResize)(void *self);                                                  // [main thread]
  tresult (*checkSizeConstraint)(void *self, ViewRect *rect);                        // [main thread]
};

struct IPlugView {
  const IPlugViewVtbl *vtbl;
};

struct IPlugFrameVtbl {
  FUnknownVtbl unknown;                                                   // [any thread]
  tresult (*resizeView)(void *self, IPlugView *view, ViewRect *newSize);  // [main thread]
};

struct IPlugFrame {
  const IPlugFrameVtbl *vtbl;
};

static_assert(sizeof(IPlugViewVtbl) == 15 * sizeof(void *));
static_assert(sizeof(IPlugFrameVtbl) == 4 * sizeof(void *));

constexpr vst3_uid IPlugView_iid = vst3_make_uid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
constexpr vst3_uid IPlugFrame_iid = vst3_make_uid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

// The platform types the view embeds into: a window handle on Windows, an X11
// window id on Linux (there with the run loop of abi_run_loop.h).
constexpr char kPlatformTypeHWND[] = "HWND";
constexpr char kPlatformTypeX11EmbedWindowID[] = "X11EmbedWindowID";
