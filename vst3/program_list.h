// The factory presets as VST 3 programs: one program list, held by the root
// unit, and the program-change parameter a host sets to j / (N - 1) to load
// program j of N. The programs are the rows of the one preset table.
#pragma once

#include "abi_edit_controller.h"
#include "abi_unit_info.h"

// Our own id beside the six of the parameter table ("prog" in ASCII, below
// 2^31 as ids must be). Hosts store it in projects: it never changes.
inline constexpr ParamID program_parameter_id = 0x70726F67;
// Our own id of the one list; kNoProgramListId (-1) means none.
inline constexpr ProgramListID program_list_id = 1;
inline constexpr char program_list_name[] = "Factory Presets";

// How many programs the list holds.
int program_count();

// The program parameter's description: a list of the program names
// (kIsProgramChange | kIsList, stepCount N - 1) in the root unit, not
// automatable, first program by default.
void program_parameter_info(ParameterInfo *info);

// The program a normalized value selects, by the interface's discrete
// conversion min(N - 1, floor(normalized * N)), held to the list.
int program_of_normalized(ParamValue normalized);
ParamValue program_normalized(int program);

// The name of a program of the list; null for an index outside it.
const char *program_name(int program);

// The program whose name the text is exactly, or -1.
int program_of_name(const char16 *text);

// The program's six plain values, by parameter index.
const float *program_values(int program);
