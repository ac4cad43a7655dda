// What the factory says about the module and its two classes: the class ids
// and every text. The factory reports these and the build generates
// moduleinfo.json from them, so the two cannot disagree.
#pragma once

#include <cstdint>

#include "abi_base.h"
#include "abi_factory.h"
#include "skarrow_version.h"

inline constexpr char factory_vendor[] = "Quenvar";
inline constexpr char factory_url[] = "https://quenvar.com";
inline constexpr char factory_email[] = "support@quenvar.com";
// PFactoryInfo's flags: only kFactoryUnicode, the classes' records come in
// UTF-16 too (getClassInfoUnicode).
inline constexpr int32_t factory_flags = kFactoryUnicode;
inline constexpr char class_vendor[] = "";
inline constexpr const char *class_version = skarrow_version_full;  // from project(VERSION)

struct class_record {
  // Canonical four-word form; hosts store the ids in projects: they never change.
  uint32_t cid_words[4];
  const char *category;
  const char *name;
  uint32_t class_flags;
  const char *sub_categories;  // "|"-separated
  const char *sdk_version;     // PClassInfo2
  const char *sdk_version16;   // PClassInfoW
};

inline constexpr class_record class_records[2] = {
    {{0xC3FE697A, 0x631D254B, 0xF4D1ACF6, 0xA95B5D9B},
     "Audio Module Class",
     "Skarrow",
     kDistributable,
     "Fx|Distortion",
     "VST 3.8.0 | Pellix",
     "VST 3.8.0"},
    {{0x24C3D268, 0x348ADA98, 0x82389139, 0x6FC3F4EA},
     "Component Controller Class",
     "Skarrow Controller",
     0,
     "",
     "VST VST 3.8.0 | Pellix",
     "VST 3.8.0"},
};

constexpr vst3_uid class_uid(const class_record &r) {
  return vst3_make_uid(r.cid_words[0], r.cid_words[1], r.cid_words[2], r.cid_words[3]);
}
constexpr vst3_uid processor_cid = class_uid(class_records[0]);
constexpr vst3_uid controller_cid = class_uid(class_records[1]);
