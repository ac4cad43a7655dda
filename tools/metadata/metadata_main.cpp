// skarrow-metadata: writes the bundles' metadata at build time from the
// parameter table, the factory's ids and texts and the preset table, so no
// description restates them by hand.
//
//   skarrow-metadata lv2-plugin TEMPLATE OUT          skarrow.ttl: fills the control ports
//   skarrow-metadata lv2-manifest TEMPLATE OUT URI    manifest.ttl: fills the presets' entries
//   skarrow-metadata lv2-presets OUT URI              the presets' Turtle
//   skarrow-metadata moduleinfo OUT MODULE_NAME       moduleinfo.json
//   skarrow-metadata page TEMPLATE OUT                index.html: fills the parameters and presets
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include <strings.h>

#include "factory_presets.h"
#include "lv2_description.h"
#include "moduleinfo.h"
#include "page_tables.h"
#include "skarrow_version.h"
#include "text_file.h"

namespace {

const char presets_file_name[] = "presets.ttl";

bool fail(const std::string &what) {
  std::fprintf(stderr, "skarrow-metadata: %s\n", what.c_str());
  return false;
}

// A table that hosts or the page would take wrongly stops the build: values
// out of range, a first preset that is not the defaults, names that are not
// short plain words, or two presets of one name or of the same values.
bool presets_valid() {
  if (factory_preset_count < 8 || factory_preset_count > 12) return fail("keep 8 to 12 factory presets");
  for (int n = 0; n < factory_preset_count; ++n) {
    const factory_preset &p = factory_presets[n];
    const size_t length = std::strlen(p.name);
    if (length == 0 || length > 16)
      return fail(std::string("preset name empty or over 16 characters: ") + p.name);
    for (const char *c = p.name; *c; ++c) {
      const bool word = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9');
      if (!word && !(*c == ' ' && c != p.name && c[1] && c[1] != ' '))
        return fail(std::string("preset name must be words of letters and digits: ") + p.name);
    }
    for (int m = 0; m < n; ++m) {
      if (strcasecmp(factory_presets[m].name, p.name) == 0)
        return fail(std::string("two presets named ") + p.name);
      // The page names a preset by its values.
      if (std::memcmp(factory_presets[m].values, p.values, sizeof p.values) == 0)
        return fail(std::string(p.name) + " has the values of " + factory_presets[m].name);
    }
    for (int i = 0; i < parameter_count; ++i) {
      const parameter_info &info = parameter_table[i];
      const float v = p.values[i];
      const bool in_range =
          std::isfinite(v) && v >= info.min && v <= info.max && (!info.toggle || v == 0 || v == 1);
      if (!in_range) return fail(std::string(p.name) + ": " + info.key + " out of range");
      if (n == 0 && v != float(info.default_value)) return fail("the first preset must hold the defaults");
    }
  }
  return std::strcmp(factory_presets[0].name, "Default") == 0 || fail("the first preset is \"Default\"");
}

// The page quotes the parameters' titles and units as they stand.
bool parameter_texts_plain() {
  for (const parameter_info &p : parameter_table) {
    for (const char *text : {p.title, p.units}) {
      for (const char *c = text; *c; ++c) {
        if (*c == '"' || *c == '\\' || static_cast<unsigned char>(*c) < 0x20 ||
            static_cast<unsigned char>(*c) > 0x7e)
          return fail(std::string("parameter text needs escaping: ") + text);
      }
    }
  }
  return true;
}

struct filling {
  const char *marker;
  std::string content;
};

bool fill(const char *template_path, const char *out_path, std::initializer_list<filling> fillings) {
  std::string text;
  if (!text_file_read(template_path, &text)) return fail(std::string("cannot read ") + template_path);
  for (const filling &f : fillings) {
    if (!text_fill(&text, f.marker, f.content))
      return fail(std::string(template_path) + ": needs " + f.marker + " exactly once");
  }
  return text_file_write(out_path, text) || fail(std::string("cannot write ") + out_path);
}

bool write(const char *out_path, const std::string &content) {
  return text_file_write(out_path, content) || fail(std::string("cannot write ") + out_path);
}

bool run(int argc, char **argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "lv2-plugin" && argc == 4)
    return fill(argv[2], argv[3], {{"%%control_ports%%", lv2_control_ports()}});
  if (!presets_valid()) return false;
  if (command == "lv2-manifest" && argc == 5)
    return fill(argv[2], argv[3], {{"%%presets%%", lv2_presets_manifest(argv[4], presets_file_name)}});
  if (command == "lv2-presets" && argc == 4)
    return write(argv[2], lv2_presets_turtle(argv[3], presets_file_name));
  if (command == "moduleinfo" && argc == 4) return write(argv[2], moduleinfo_json(argv[3]));
  if (command == "page" && argc == 4) {
    return parameter_texts_plain() && fill(argv[2], argv[3],
                                           {{"%%version%%", skarrow_version_text},
                                            {"%%parameters%%", page_parameters_literal()},
                                            {"%%factory_presets%%", page_presets_literal()}});
  }
  return fail(
      "usage: lv2-plugin TEMPLATE OUT | lv2-manifest TEMPLATE OUT URI | lv2-presets OUT URI | "
      "moduleinfo OUT MODULE_NAME | page TEMPLATE OUT");
}

}  // namespace

int main(int argc, char **argv) { return run(argc, argv) ? 0 : 1; }
