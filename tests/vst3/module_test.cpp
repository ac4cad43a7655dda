// The built module loaded from its bundle in the build tree the way a host
// loads it: only its exports are used.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "abi_audio_processor.h"
#include "abi_component.h"
#include "abi_edit_controller.h"
#include "abi_factory.h"
#include "module_loader.h"
#include "test_host.h"

namespace {

using get_factory_function = IPluginFactory3 *(*)();
// The same ids the controller reports for drive and volume.
constexpr ParamID drive_id = 1955105482, volume_id = 115099194;

// The canonical form of an id: four words in hexadecimal, as moduleinfo.json
// writes it on every platform.
std::string canonical_hex(const char *bytes) {
  const auto *b = reinterpret_cast<const unsigned char *>(bytes);
#if defined(_WIN32)
  // On Windows the first 4-, 2- and 2-byte fields are stored low byte first, and this order
  // reverses each of them; elsewhere bytes print as stored. Stored bytes 78 56 34 12 at the start
  // print as "12345678" on Windows and "78563412" elsewhere.
  const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
  const int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
  std::string hex;
  char digits[3];
  for (int i : order) {
    std::snprintf(digits, sizeof digits, "%02X", b[i]);
    hex += digits;
  }
  return hex;
}

struct vst3_module : testing::Test {
  // The module loads when the fixture is built, before SetUp, which then only checks the handle.
  loaded_module module{native_path(SKARROW_VST3_MODULE)};
  IPluginFactory3 *factory = nullptr;

  void SetUp() override {
    ASSERT_TRUE(module.handle) << module.error;
    // vst3_module_enter yields the factory, and GetPluginFactory must hand back that same pointer.
    factory = vst3_module_enter(module);
    ASSERT_TRUE(factory);
    auto get_factory = reinterpret_cast<get_factory_function>(module.symbol("GetPluginFactory"));
    EXPECT_EQ(get_factory(), factory);
  }
  // Leaving the module must succeed after every test.
  void TearDown() override { EXPECT_TRUE(vst3_module_leave(module)); }
  // Looks up the class id at the given index and creates it for the given interface; any failure
  // along the way gives null.
  void *create(int32_t class_index, const vst3_uid &iid) {
    PClassInfo info;
    if (factory->vtbl->getClassInfo(factory, class_index, &info) != kResultOk) return nullptr;
    void *obj = nullptr;
    return factory->vtbl->createInstance(factory, info.cid, iid.bytes, &obj) == kResultOk ? obj : nullptr;
  }
};

// A whole session: set up, process with automation, save, hand the state
// to the controller and to a second processor.
TEST_F(vst3_module, processes_and_moves_its_state) {
  void *component = create(0, IComponent_iid);
  void *edit = create(1, IEditController_iid);
  ASSERT_TRUE(component && edit);
  auto *c = static_cast<FUnknown *>(component);
  auto *ic = reinterpret_cast<const IComponentVtbl *>(c->vtbl);
  auto *audio = query(component, IAudioProcessor_iid);
  ASSERT_TRUE(audio);
  // query returns a pointer to the object's face, whose first word is its table.
  auto *ia = *static_cast<const IAudioProcessorVtbl *const *>(audio);
  auto *ie = *static_cast<const IEditControllerVtbl *const *>(edit);

  ASSERT_EQ(ic->base.initialize(component, nullptr), kResultOk);
  ASSERT_EQ(ie->base.initialize(edit, nullptr), kResultOk);
  char controller_cid[16];
  // The processor names its controller by the id the factory lists at index 1.
  ASSERT_EQ(ic->getControllerClassId(component, controller_cid), kResultOk);
  PClassInfo info;
  factory->vtbl->getClassInfo(factory, 1, &info);
  EXPECT_EQ(std::memcmp(controller_cid, info.cid, 16), 0);

  // 32-bit samples, blocks of at most 256 samples, at 44100 Hz.
  ProcessSetup setup{0, kSample32, 256, 44100.0};
  ASSERT_EQ(ia->setupProcessing(audio, &setup), kResultOk);
  // Both buses are activated before setActive.
  ic->activateBus(component, kAudio, kInput, 0, 1);
  ic->activateBus(component, kAudio, kOutput, 0, 1);
  ASSERT_EQ(ic->setActive(component, 1), kResultOk);

  // One automation point each, at sample offset 0: drive goes to 0.3 and volume to 0.75.
  test_queue drive(drive_id, {{0, 0.3}}), volume(volume_id, {{0, 0.75}});
  test_changes changes;
  changes.queues = {&drive, &volume};
  mono_block block(256, changes.changes());
  mono_block_fill_tone(block);
  ASSERT_EQ(ia->process(audio, &block.data), kResultOk);
  EXPECT_TRUE(mono_block_changed_soundly(block));

  memory_stream saved;
  ASSERT_EQ(ic->getState(component, saved.stream()), kResultOk);
  memory_stream for_controller(saved.bytes);
  // The controller reads the processor's state from a fresh stream over the same bytes; its
  // normalized values must then match the automation.
  ASSERT_EQ(ie->setComponentState(edit, for_controller.stream()), kResultOk);
  EXPECT_DOUBLE_EQ(ie->getParamNormalized(edit, drive_id), 0.3);
  EXPECT_DOUBLE_EQ(ie->getParamNormalized(edit, volume_id), 0.75);

  void *second = create(0, FUnknown_iid);
  ASSERT_TRUE(second);
  auto *second_audio = query(second, IAudioProcessor_iid);
  ic->base.initialize(second, nullptr);
  ia->setupProcessing(second_audio, &setup);
  ic->activateBus(second, kAudio, kInput, 0, 1);
  ic->activateBus(second, kAudio, kOutput, 0, 1);
  ic->setActive(second, 1);
  memory_stream restore(saved.bytes);
  // The second processor restores the saved bytes and runs a block with no changes; saving again
  // must give exactly the same bytes.
  ASSERT_EQ(ic->setState(second, restore.stream()), kResultOk);
  mono_block quiet(64);
  ia->process(second_audio, &quiet.data);
  memory_stream resaved;
  ASSERT_EQ(ic->getState(second, resaved.stream()), kResultOk);
  EXPECT_EQ(resaved.bytes, saved.bytes);

  // Each processor is deactivated and terminated before release, and the queried audio face is
  // released before the object's last reference, which must bring the count to 0.
  ic->setActive(second, 0);
  ic->base.terminate(second);
  release(second_audio);
  EXPECT_EQ(release(second), 0u);
  ic->setActive(component, 0);
  ic->base.terminate(component);
  ie->base.terminate(edit);
  release(audio);
  EXPECT_EQ(release(component), 0u);
  EXPECT_EQ(release(edit), 0u);
}

// Reads the whole file as bytes; a missing file gives an empty string, which the test rejects.
std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Hosts may read moduleinfo.json instead of loading the module: it must say
// what the factory says.
TEST_F(vst3_module, module_info_agrees_with_the_factory) {
  const std::string json =
      read_text(std::string(SKARROW_VST3_BUNDLE) + "/Contents/Resources/moduleinfo.json");
  ASSERT_FALSE(json.empty());
  PFactoryInfo factory_info;
  ASSERT_EQ(factory->vtbl->getFactoryInfo(factory, &factory_info), kResultOk);
  EXPECT_NE(json.find(std::string("\"Vendor\": \"") + factory_info.vendor + "\""), std::string::npos);
  EXPECT_NE(json.find(std::string("\"URL\": \"") + factory_info.url + "\""), std::string::npos);
  EXPECT_NE(json.find(std::string("\"E-Mail\": \"") + factory_info.email + "\""), std::string::npos);
  size_t previous = 0;
  for (int32_t i = 0; i < factory->vtbl->countClasses(factory); ++i) {
    PClassInfo2 info;
    ASSERT_EQ(factory->vtbl->getClassInfo2(factory, i, &info), kResultOk);
    // CIDs are written in canonical form, so the factory's bytes go through canonical_hex before
    // the search.
    const size_t at = json.find("\"CID\": \"" + canonical_hex(info.cid) + "\"");
    ASSERT_NE(at, std::string::npos) << canonical_hex(info.cid);
    EXPECT_GT(at, previous);  // classes in factory order
    previous = at;
    // The entry runs to the next '}', so each field is looked for only inside this class's own
    // object.
    const std::string entry = json.substr(at, json.find('}', at) - at);
    EXPECT_NE(entry.find(std::string("\"Category\": \"") + info.category + "\""), std::string::npos);
    EXPECT_NE(entry.find(std::string("\"Name\": \"") + info.name + "\""), std::string::npos);
    EXPECT_NE(entry.find(std::string("\"Version\": \"") + info.version + "\""), std::string::npos);
    EXPECT_NE(entry.find("\"Class Flags\": " + std::to_string(info.classFlags)), std::string::npos);
    EXPECT_NE(entry.find(std::string("\"Vendor\": \"") + info.vendor + "\""), std::string::npos);
    // "Fx|Distortion" is the list ["Fx", "Distortion"].
    std::string list;
    for (const char *c = info.subCategories; *c; ++c)
      list += *c == '|' ? std::string("\", \"") : std::string(1, *c);
    // An empty sub-category string is written as [].
    list = list.empty() ? "[]" : "[\"" + list + "\"]";
    EXPECT_NE(entry.find("\"Sub Categories\": " + list), std::string::npos) << list;
    PClassInfoW wide;
    ASSERT_EQ(factory->vtbl->getClassInfoUnicode(factory, i, &wide), kResultOk);
    std::string sdk;
    // Each code unit is narrowed to char, which holds for ASCII text.
    for (const char16 *c = wide.sdkVersion; *c; ++c) sdk += char(*c);
    EXPECT_NE(entry.find("\"SDKVersion\": \"" + sdk + "\""), std::string::npos) << sdk;
  }
}

}  // namespace
