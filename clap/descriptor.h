// The module's one plug-in: its descriptor and the factory that creates it.
#pragma once

#include "abi_base.h"

extern const clap_plugin_descriptor clap_skarrow_descriptor;
extern const clap_plugin_factory clap_skarrow_factory;
