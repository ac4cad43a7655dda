// IEditController, IMidiMapping and the host's IComponentHandler, with the
// parameter description record, as published.
#pragma once

#include "abi_base.h"
#include "abi_stream.h"

// Flag bits for ParameterInfo::flags; the controller gives every parameter of its table
// kCanAutomate and adds kIsBypass only at the bypass index.
constexpr int32_t kCanAutomate = 1 << 0;
constexpr int32_t kIsList = 1 << 3;
constexpr int32_t kIsProgramChange = 1 << 15;
constexpr int32_t kIsBypass = 1 << 16;

// One parameter as the host sees it, filled by getParameterInfo; the controller copies its title
// into both title fields, caps each text at 128 UTF-16 units, and sets stepCount to 1 for a toggle
// and 0 for a continuous value.
struct ParameterInfo {
  ParamID id;
  char16 title[128];
  char16 shortTitle[128];
  char16 units[128];
  int32_t stepCount;
  ParamValue defaultNormalizedValue;
  int32_t unitId;
  int32_t flags;
};

// Worked offsets: three 128-unit arrays of 256 bytes each put units at 516 and stepCount at 772,
// so the double falls on an 8-byte boundary at 776 with no padding between them.
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, title) == 4 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, flags) == 788);

// The controller reports each edit as a beginEdit, performEdit, endEdit triple, and holds the
// handler by a reference taken in setComponentHandler.
struct IComponentHandlerVtbl {
  FUnknownVtbl unknown;                                                        // [any thread]
  tresult (*beginEdit)(void *self, ParamID id);                                // [main thread]
  tresult (*performEdit)(void *self, ParamID id, ParamValue valueNormalized);  // [main thread]
  tresult (*endEdit)(void *self, ParamID id);                                  // [main thread]
  tresult (*restartComponent)(void *self, int32_t flags);                      // [main thread]
};

struct IComponentHandler {
  const IComponentHandlerVtbl *vtbl;
};

// Eighteen slots: FUnknown's three, IPluginBase's two and thirteen of its own, in the order the
// size assertion below checks.
struct IEditControllerVtbl {
  FUnknownVtbl unknown;                                       // [any thread]
  IPluginBaseSlots base;                                      // [main thread]
  tresult (*setComponentState)(void *self, IBStream *state);  // [main thread & Connected]
  tresult (*setState)(void *self, IBStream *state);           // [main thread]
  tresult (*getState)(void *self, IBStream *state);           // [main thread]
  int32_t (*getParameterCount)(void *self);                   // [main thread]
  tresult (*getParameterInfo)(void *self, int32_t paramIndex, ParameterInfo *info);  // [main thread]
  tresult (*getParamStringByValue)(void *self, ParamID id, ParamValue valueNormalized,
                                   char16 *string);  // [main thread]
  tresult (*getParamValueByString)(void *self, ParamID id, char16 *string,
                                   ParamValue *valueNormalized);                             // [main thread]
  ParamValue (*normalizedParamToPlain)(void *self, ParamID id, ParamValue valueNormalized);  // [main thread]
  ParamValue (*plainParamToNormalized)(void *self, ParamID id, ParamValue plainValue);       // [main thread]
  ParamValue (*getParamNormalized)(void *self, ParamID id);                                  // [main thread]
  tresult (*setParamNormalized)(void *self, ParamID id, ParamValue value);                   // [main thread]
  tresult (*setComponentHandler)(void *self, IComponentHandler *handler);                    // [main thread]
  // The controller returns a view only for the name editor and null for any other name.
  FUnknown *(*createView)(void *self, const char *name);                                     // [main thread]
};

struct IMidiMappingVtbl {
  FUnknownVtbl unknown;  // [any thread]
  // The controller maps no controller and answers every query with kInvalidArgument.
  tresult (*getMidiControllerAssignment)(void *self, int32_t busIndex, int16_t channel,
                                         int16_t midiControllerNumber, ParamID *id);  // [main thread]
};

static_assert(sizeof(IComponentHandlerVtbl) == 7 * sizeof(void *));
static_assert(sizeof(IEditControllerVtbl) == 18 * sizeof(void *));
static_assert(sizeof(IMidiMappingVtbl) == 4 * sizeof(void *));

// vst3_make_uid stores each id in the platform's byte order, so queryInterface compares all 16
// bytes as they lie in memory.
constexpr vst3_uid IEditController_iid = vst3_make_uid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
constexpr vst3_uid IMidiMapping_iid = vst3_make_uid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
constexpr vst3_uid IComponentHandler_iid = vst3_make_uid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
