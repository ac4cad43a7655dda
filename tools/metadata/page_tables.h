// The tables the editor page's script reads, as JavaScript array literals:
// the parameter table and the factory presets.
#pragma once

#include <string>

// { title, unit, min, max, default } per parameter in index order, with
// toggle: true for the two-state one.
std::string page_parameters_literal();

// { name, values } per preset, the values in the engine's sense.
std::string page_presets_literal();
