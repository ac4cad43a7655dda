/*
 * Builds moduleinfo.json by hand as one string: the module's name and version, the factory's
 * vendor texts and flags, then one object per entry of class_records. Every text goes through
 * json_string, each id through canonical_cid, and each '|'-separated subcategory list through
 * sub_categories. The output depends only on the tables the factory reports.
 */
#include "moduleinfo.h"

#include <cstdio>

#include "abi_factory.h"
#include "class_ids.h"

namespace {

// Escapes only the quote, the backslash and control bytes below 0x20. Bytes at or above 0x80 pass
// through unchanged, so UTF-8 text stays as it is.
std::string json_string(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// The ids in their canonical form: the four words in upper-case hexadecimal,
// the same on every platform.
std::string canonical_cid(const class_record &r) {
  // 32 hex digits plus the terminator. Each word is cast to unsigned so that %08X gets the type it
  // expects.
  char hex[33];
  std::snprintf(hex, sizeof hex, "%08X%08X%08X%08X", unsigned(r.cid_words[0]), unsigned(r.cid_words[1]),
                unsigned(r.cid_words[2]), unsigned(r.cid_words[3]));
  return hex;
}

// Splits on '|' and drops empty items, so "Fx|Distortion" gives ["Fx", "Distortion"], "Fx||" gives
// ["Fx"] and an empty list gives [].
std::string sub_categories(const char *list) {
  std::string out = "[";
  std::string item;
  for (const char *c = list;; ++c) {
    if (*c == '|' || *c == 0) {
      // A separator is written only once out holds more than the opening bracket, so there is
      // never a leading comma.
      if (!item.empty()) out += (out.size() > 1 ? ", " : "") + json_string(item);
      item.clear();
      if (*c == 0) break;
    } else {
      item += *c;
    }
  }
  return out + "]";
}

// One of the factory's flags as JSON.
std::string flag(int32_t bit) { return factory_flags & bit ? "true" : "false"; }

}  // namespace

std::string moduleinfo_json(const std::string &module_name) {
  std::string out = "{\n";
  out += "  \"Name\": " + json_string(module_name) + ",\n";
  out += "  \"Version\": " + json_string(class_version) + ",\n";
  out += "  \"Factory Info\": {\n";
  out += "    \"Vendor\": " + json_string(factory_vendor) + ",\n";
  out += "    \"URL\": " + json_string(factory_url) + ",\n";
  out += "    \"E-Mail\": " + json_string(factory_email) + ",\n";
  out += "    \"Flags\": {\n";
  out += "      \"Unicode\": " + flag(kFactoryUnicode) + ",\n";
  out += "      \"Classes Discardable\": " + flag(kFactoryClassesDiscardable) + ",\n";
  out += "      \"Component Non Discardable\": " + flag(kFactoryComponentNonDiscardable) + "\n";
  out += "    }\n";
  out += "  },\n";
  out += "  \"Compatibility\": [],\n";
  out += "  \"Classes\": [\n";
  // The element count comes from the array's own size. The comma goes before every object but the
  // first, so the array has no trailing comma.
  for (size_t i = 0; i < sizeof class_records / sizeof class_records[0]; ++i) {
    const class_record &r = class_records[i];
    out += i ? ",\n    {\n" : "    {\n";
    out += "      \"CID\": " + json_string(canonical_cid(r)) + ",\n";
    out += "      \"Category\": " + json_string(r.category) + ",\n";
    out += "      \"Name\": " + json_string(r.name) + ",\n";
    out += "      \"Vendor\": " + json_string(class_vendor) + ",\n";
    out += "      \"Version\": " + json_string(class_version) + ",\n";
    out += "      \"SDKVersion\": " + json_string(r.sdk_version16) + ",\n";
    out += "      \"Sub Categories\": " + sub_categories(r.sub_categories) + ",\n";
    out += "      \"Class Flags\": " + std::to_string(r.class_flags) + ",\n";
    out += "      \"Cardinality\": " + std::to_string(kManyInstances) + ",\n";
    out += "      \"Snapshots\": []\n";
    out += "    }";
  }
  out += "\n  ]\n}\n";
  return out;
}
