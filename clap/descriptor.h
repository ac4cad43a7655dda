// The module's one plug-in: its descriptor, the factory that creates it,
// and the factory that lists its presets.
#pragma once

#include "abi_base.h"

extern const clap_plugin_descriptor clap_skarrow_descriptor;
extern const clap_plugin_factory clap_skarrow_factory;
extern const struct clap_preset_discovery_factory clap_skarrow_preset_discovery_factory;
