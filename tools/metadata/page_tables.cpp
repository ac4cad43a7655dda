#include "page_tables.h"

#include "factory_presets.h"
#include "text_file.h"

std::string page_parameters_literal() {
  std::string out = "[\n";
  for (int i = 0; i < parameter_count; ++i) {
    const parameter_info &p = parameter_table[i];
    // Titles and units are plain ASCII without quotes (checked before
    // generating), so they need no escaping.
    out += "    { title: \"" + std::string(p.title) + "\", unit: \"" + p.units +
           "\", min: " + text_float(float(p.min)) + ", max: " + text_float(float(p.max)) +
           ", default: " + text_float(float(p.default_value)) + (p.toggle ? ", toggle: true" : "") + " },\n";
  }
  return out + "  ]";
}

std::string page_presets_literal() {
  std::string out = "[\n";
  for (int n = 0; n < factory_preset_count; ++n) {
    const factory_preset &p = factory_presets[n];
    // Names are plain letters and spaces (checked before generating), so
    // they need no escaping inside the quotes.
    out += "    { name: \"" + std::string(p.name) + "\", values: [";
    for (int i = 0; i < parameter_count; ++i) out += (i ? ", " : "") + text_float(p.values[i]);
    out += "] },\n";
  }
  return out + "  ]";
}
