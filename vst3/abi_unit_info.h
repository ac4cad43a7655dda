// IUnitInfo and its unit and program list records, as published: how a
// controller describes its units and the programs a unit's list holds.
#pragma once

#include "abi_base.h"
#include "abi_stream.h"

using UnitID = int32_t;
using ProgramListID = int32_t;

constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;

struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;  // kNoParentUnitId for the root unit
  char16 name[128];
  ProgramListID programListId;  // kNoProgramListId: no programs
};

static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, name) == 8 &&
              offsetof(UnitInfo, programListId) == 264);

struct ProgramListInfo {
  ProgramListID id;
  char16 name[128];
  int32_t programCount;
};

static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, name) == 4 &&
              offsetof(ProgramListInfo, programCount) == 260);

struct IUnitInfoVtbl {
  FUnknownVtbl unknown;                                                                 // [any thread]
  int32_t (*getUnitCount)(void *self);                                                  // [main thread]
  tresult (*getUnitInfo)(void *self, int32_t unitIndex, UnitInfo *info);                // [main thread]
  int32_t (*getProgramListCount)(void *self);                                           // [main thread]
  tresult (*getProgramListInfo)(void *self, int32_t listIndex, ProgramListInfo *info);  // [main thread]
  tresult (*getProgramName)(void *self, ProgramListID listId, int32_t programIndex,
                            char16 *name);  // [main thread]
  tresult (*getProgramInfo)(void *self, ProgramListID listId, int32_t programIndex, const char *attributeId,
                            char16 *attributeValue);                                        // [main thread]
  tresult (*hasProgramPitchNames)(void *self, ProgramListID listId, int32_t programIndex);  // [main thread]
  tresult (*getProgramPitchName)(void *self, ProgramListID listId, int32_t programIndex, int16_t midiPitch,
                                 char16 *name);      // [main thread]
  UnitID (*getSelectedUnit)(void *self);             // [main thread]
  tresult (*selectUnit)(void *self, UnitID unitId);  // [main thread]
  tresult (*getUnitByBus)(void *self, int32_t type, int32_t dir, int32_t busIndex, int32_t channel,
                          UnitID *unitId);  // [main thread]
  tresult (*setUnitProgramData)(void *self, int32_t listOrUnitId, int32_t programIndex,
                                IBStream *data);  // [main thread]
};

struct IUnitInfo {
  const IUnitInfoVtbl *vtbl;
};

static_assert(sizeof(IUnitInfoVtbl) == 15 * sizeof(void *));

constexpr vst3_uid IUnitInfo_iid = vst3_make_uid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
