#include "unit_info.h"

#include "class_ids.h"
#include "program_list.h"
#include "text16.h"

namespace {

bool in_list(ProgramListID listId, int32_t programIndex) {
  return listId == program_list_id && programIndex >= 0 && programIndex < program_count();
}

}  // namespace

// [main thread]
int32_t unit_info_get_unit_count(void *) { return 1; }

// [main thread] The root unit, named after the plug-in.
tresult unit_info_get_unit_info(void *, int32_t unitIndex, UnitInfo *info) {
  if (unitIndex != 0) return kResultFalse;
  if (!info) return kInvalidArgument;
  info->id = kRootUnitId;
  info->parentUnitId = kNoParentUnitId;
  text16_copy(info->name, class_records[0].name, 128);
  info->programListId = program_list_id;
  return kResultOk;
}

// [main thread]
int32_t unit_info_get_program_list_count(void *) { return 1; }

// [main thread]
tresult unit_info_get_program_list_info(void *, int32_t listIndex, ProgramListInfo *info) {
  if (listIndex != 0) return kResultFalse;
  if (!info) return kInvalidArgument;
  info->id = program_list_id;
  text16_copy(info->name, program_list_name, 128);
  info->programCount = program_count();
  return kResultOk;
}

// [main thread]
tresult unit_info_get_program_name(void *, ProgramListID listId, int32_t programIndex, char16 *name) {
  if (!in_list(listId, programIndex)) return kResultFalse;
  if (!name) return kInvalidArgument;
  text16_copy(name, program_name(programIndex), 128);
  return kResultOk;
}

// [main thread] The programs carry no attributes beyond their names.
tresult unit_info_get_program_info(void *, ProgramListID, int32_t, const char *, char16 *) {
  return kResultFalse;
}

// [main thread] Pitch names are for drum maps; an effect has none.
tresult unit_info_has_program_pitch_names(void *, ProgramListID, int32_t) { return kResultFalse; }
tresult unit_info_get_program_pitch_name(void *, ProgramListID, int32_t, int16_t, char16 *) {
  return kResultFalse;
}

// [main thread] The root unit is the only one, so always the one selected.
UnitID unit_info_get_selected_unit(void *) { return kRootUnitId; }
tresult unit_info_select_unit(void *, UnitID unitId) {
  return unitId == kRootUnitId ? kResultOk : kResultFalse;
}

// [main thread] No bus or channel belongs to a unit of its own.
tresult unit_info_get_unit_by_bus(void *, int32_t, int32_t, int32_t, int32_t, UnitID *) {
  return kResultFalse;
}

// [main thread] Programs come from the preset table only; no program or unit
// data is taken from a stream.
tresult unit_info_set_unit_program_data(void *, int32_t, int32_t, IBStream *) { return kResultFalse; }
