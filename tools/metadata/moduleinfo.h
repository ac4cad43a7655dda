// moduleinfo.json of the VST 3 bundle: what hosts read to scan the module
// without loading it, from the texts and ids the factory reports.
#pragma once

#include <string>

std::string moduleinfo_json(const std::string &module_name);
