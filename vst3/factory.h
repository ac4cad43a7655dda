// The module's one static factory (IPluginFactory3) with its two classes:
// the processor and the controller.
#pragma once

#include "abi_factory.h"

// Never allocated or freed; addRef and release count nothing.
extern IPluginFactory3 plugin_factory;
