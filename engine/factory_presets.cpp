#include "factory_presets.h"

// Volume 100 is unity gain overall (the input gain of 4 is undone by the
// volume curve's 0.25 there); 0.24 dB per unit above and below.
const factory_preset factory_presets[] = {
    // name               drive tone heat  mix  volume bypass
    {"Default", {50, 50, 50, 100, 100, 0}},     // the parameter table's defaults
    {"Clean Boost", {5, 60, 20, 100, 135, 0}},  // barely clipping, +8.4 dB
    {"Edge of Breakup", {30, 55, 40, 100, 112, 0}},
    {"Classic Crunch", {58, 60, 55, 100, 100, 0}},
    {"Saturated Lead", {82, 66, 65, 100, 94, 0}},
    {"Dark Drive", {55, 18, 78, 100, 106, 0}},
    {"Bright Edge", {42, 88, 28, 100, 100, 0}},
    {"Parallel Blend", {88, 52, 50, 45, 104, 0}},  // clean attack under a driven body
    {"Warm Glow", {24, 36, 70, 100, 110, 0}},
    {"Fuzz Wall", {100, 42, 92, 100, 86, 0}},
};

const int factory_preset_count = int(sizeof factory_presets / sizeof factory_presets[0]);
