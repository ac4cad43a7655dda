// The controller's unit structure: one root unit, whose program list holds
// the factory presets (program_list.h). Hosts find the presets through the
// program-change parameter's unit and that unit's list.
#pragma once

#include "abi_unit_info.h"
#include "object_faces.h"

int32_t unit_info_get_unit_count(void *self);
tresult unit_info_get_unit_info(void *self, int32_t unitIndex, UnitInfo *info);
int32_t unit_info_get_program_list_count(void *self);
tresult unit_info_get_program_list_info(void *self, int32_t listIndex, ProgramListInfo *info);
tresult unit_info_get_program_name(void *self, ProgramListID listId, int32_t programIndex, char16 *name);
tresult unit_info_get_program_info(void *self, ProgramListID listId, int32_t programIndex,
                                   const char *attributeId, char16 *attributeValue);
tresult unit_info_has_program_pitch_names(void *self, ProgramListID listId, int32_t programIndex);
tresult unit_info_get_program_pitch_name(void *self, ProgramListID listId, int32_t programIndex,
                                         int16_t midiPitch, char16 *name);
UnitID unit_info_get_selected_unit(void *self);
tresult unit_info_select_unit(void *self, UnitID unitId);
tresult unit_info_get_unit_by_bus(void *self, int32_t type, int32_t dir, int32_t busIndex, int32_t channel,
                                  UnitID *unitId);
tresult unit_info_set_unit_program_data(void *self, int32_t listOrUnitId, int32_t programIndex,
                                        IBStream *data);

// The IUnitInfo table of one face of one kind of object.
template <const object_kind &kind, int face>
constexpr IUnitInfoVtbl unit_info_vtbl = {
    object_unknown<kind, face>,
    unit_info_get_unit_count,
    unit_info_get_unit_info,
    unit_info_get_program_list_count,
    unit_info_get_program_list_info,
    unit_info_get_program_name,
    unit_info_get_program_info,
    unit_info_has_program_pitch_names,
    unit_info_get_program_pitch_name,
    unit_info_get_selected_unit,
    unit_info_select_unit,
    unit_info_get_unit_by_bus,
    unit_info_set_unit_program_data,
};
