/*
 * Derives the program list from the factory preset table: count, names and values are rows of
 * factory_presets. A program-change value maps to a row index and back, and a name maps to its row
 * by exact match.
 */
#include "program_list.h"

#include <cmath>

#include "engine/parameters.h"
#include "text16.h"
#include "engine/factory_presets.h"

int program_count() { return factory_preset_count; }

void program_parameter_info(ParameterInfo *info) {
  info->id = program_parameter_id;
  text16_copy(info->title, "Preset", 128);
  text16_copy(info->shortTitle, "Preset", 128);
  text16_copy(info->units, "", 128);
  // With 8 presets, stepCount is 7, one step per program after the first.
  info->stepCount = program_count() - 1;
  info->defaultNormalizedValue = 0.0;
  info->unitId = kRootUnitId;
  info->flags = kIsProgramChange | kIsList;
}

int program_of_normalized(ParamValue normalized) {
  const int last = program_count() - 1;
  if (!(normalized > 0.0)) return 0;  // also a value that is not a number
  if (normalized >= 1.0) return last;
  // With 8 presets, program 4 is sent as 4/7 ≈ 0.571; floor(0.571 × 8) = 4, so the round trip
  // lands on the same program for every index below the last.
  const int program = int(std::floor(normalized * program_count()));
  return program < last ? program : last;
}

ParamValue program_normalized(int program) { return double(program) / double(program_count() - 1); }

const char *program_name(int program) {
  return program >= 0 && program < program_count() ? factory_presets[program].name : nullptr;
}

int program_of_name(const char16 *text) {
  for (int n = 0; n < program_count(); ++n) {
    const char *name = factory_presets[n].name;
    int i = 0;
    while (name[i] && text[i] == char16(static_cast<unsigned char>(name[i]))) ++i;
    if (!name[i] && !text[i]) return n;
  }
  return -1;
}

const float *program_values(int program) { return factory_presets[program].values; }
