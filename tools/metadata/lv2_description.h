// The generated parts of the LV2 bundle's Turtle: the control ports of the
// plug-in description, and the factory presets with their manifest entries.
#pragma once

#include <string>

// The six control ports, from the parameter table; bypass is the port in the
// enabled sense. Turtle blank nodes separated by commas, to follow the audio
// ports in the plug-in's lv2:port list.
std::string lv2_control_ports();

// Every factory preset as a pset:Preset of the plug-in, one lv2:port value
// per control port: the presets' own Turtle file.
std::string lv2_presets_turtle(const std::string &plugin_uri, const std::string &file_name);

// The manifest's entries that point hosts to the presets' file.
std::string lv2_presets_manifest(const std::string &plugin_uri, const std::string &file_name);
