#include "lv2_description.h"

#include <cctype>
#include <cstring>

#include "factory_presets.h"
#include "lv2/ports.h"
#include "text_file.h"

namespace {

static_assert(int(lv2_port_first_control) + int(parameter_bypass) == int(lv2_port_enabled));

// The port's symbol: the parameter's key, except bypass, which the port
// carries in the opposite sense.
std::string port_symbol(int index) {
  return index == parameter_bypass ? "enabled" : parameter_table[index].key;
}

// "1.0" rather than "1": lilv hands an integer literal to hosts as atom:Int.
std::string decimal(float value) {
  std::string text = text_float(value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// A value in the port's sense: the enabled port is 1 when bypass is 0.
float port_sense(int index, float plain) {
  return index == parameter_bypass ? (plain >= 0.5f ? 0.0f : 1.0f) : plain;
}

// The port description's values: the enabled port's 0 and 1 as integers, as
// its lv2:integer property says; the others decimals.
std::string port_value(int index, float plain) {
  return index == parameter_bypass ? (port_sense(index, plain) == 1.0f ? "1" : "0") : decimal(plain);
}

// A preset's values are all decimals, the enabled port's too: hosts that take
// only atom:Float for control ports skip an atom:Int, and a preset chosen
// over a bypassed instance would leave it bypassed there.
std::string preset_value(int index, float plain) { return decimal(port_sense(index, plain)); }

std::string quoted(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// "Edge of Breakup" -> "edge-of-breakup".
std::string slug(const char *name) {
  std::string out;
  for (const char *c = name; *c; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      out += char(std::tolower(static_cast<unsigned char>(*c)));
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  return out;
}

std::string preset_uri(const std::string &plugin_uri, const factory_preset &p) {
  return "<" + plugin_uri + "#preset-" + slug(p.name) + ">";
}

}  // namespace

std::string lv2_control_ports() {
  std::string out;
  for (int i = 0; i < parameter_count; ++i) {
    const parameter_info &p = parameter_table[i];
    if (i > 0) out += " ,\n";
    out += "\t[\n";
    if (i == parameter_bypass)
      out += "\t\t# Enabled sense: 1 runs the effect; hosts show it as their bypass.\n";
    out += "\t\ta lv2:ControlPort ,\n\t\t\tlv2:InputPort ;\n";
    out += "\t\tlv2:index " + std::to_string(lv2_port_first_control + i) + " ;\n";
    out += "\t\tlv2:symbol " + quoted(port_symbol(i)) + " ;\n";
    if (i == parameter_bypass) {
      out += "\t\tlv2:name \"Enabled\" ;\n";
      out += "\t\tlv2:designation lv2:enabled ;\n";
      out += "\t\tlv2:portProperty lv2:toggled ,\n\t\t\tlv2:integer ;\n";
      out += "\t\tlv2:default " + port_value(i, float(p.default_value)) + " ;\n";
      out += "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1\n";
    } else {
      out += "\t\tlv2:name " + quoted(p.title) + " ;\n";
      out += "\t\tlv2:default " + port_value(i, float(p.default_value)) + " ;\n";
      out += "\t\tlv2:minimum " + port_value(i, float(p.min)) + " ;\n";
      out += "\t\tlv2:maximum " + port_value(i, float(p.max));
      out += std::strcmp(p.units, "%") == 0 ? " ;\n\t\tunits:unit units:pc\n" : "\n";
    }
    out += "\t]";
  }
  return out;
}

std::string lv2_presets_turtle(const std::string &plugin_uri, const std::string &file_name) {
  std::string out = "# " + file_name +
                    ": the factory presets, generated from the one preset table.\n"
                    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
  for (int n = 0; n < factory_preset_count; ++n) {
    const factory_preset &preset = factory_presets[n];
    out += '\n';
    out += preset_uri(plugin_uri, preset);
    out += '\n';
    out += "\ta pset:Preset ;\n";
    out += "\tlv2:appliesTo <" + plugin_uri + "> ;\n";
    out += "\trdfs:label " + quoted(preset.name) + " ;\n";
    out += "\tlv2:port";
    for (int i = 0; i < parameter_count; ++i) {
      out += i > 0 ? " , [\n" : " [\n";
      out += "\t\tlv2:symbol " + quoted(port_symbol(i)) + " ;\n";
      out += "\t\tpset:value " + preset_value(i, preset.values[i]) + "\n\t]";
    }
    out += " .\n";
  }
  return out;
}

std::string lv2_presets_manifest(const std::string &plugin_uri, const std::string &file_name) {
  std::string out = "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n";
  for (int n = 0; n < factory_preset_count; ++n) {
    out += '\n';
    out += preset_uri(plugin_uri, factory_presets[n]);
    out += '\n';
    out += "\ta pset:Preset ;\n";
    out += "\tlv2:appliesTo <" + plugin_uri + "> ;\n";
    out += "\trdfs:seeAlso <" + file_name + "> .\n";
  }
  return out;
}
