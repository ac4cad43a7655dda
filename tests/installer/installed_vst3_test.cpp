// The VST 3 module as an installer put it on disk, loaded by our test host
// from there: SKARROW_INSTALLED_VST3 names the module file inside the
// installed bundle (a Windows path under Wine).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "abi_audio_processor.h"
#include "abi_component.h"
#include "abi_factory.h"
#include "module_loader.h"
#include "test_host.h"

namespace {

TEST(installed_vst3, loads_and_processes_from_the_installed_bundle) {
  const char *path = std::getenv("SKARROW_INSTALLED_VST3");
  ASSERT_TRUE(path && *path) << "SKARROW_INSTALLED_VST3 names the installed module";
  loaded_module module{path};
  ASSERT_TRUE(module.handle) << path << ": " << module.error;
  // Entering the module yields its factory; the test pairs this with vst3_module_leave at the end,
  // after every object made from it is released.
  IPluginFactory3 *factory = vst3_module_enter(module);
  ASSERT_TRUE(factory);
  // Class 0 is taken as the processing component below.
  ASSERT_EQ(factory->vtbl->countClasses(factory), 2);

  PClassInfo info;
  ASSERT_EQ(factory->vtbl->getClassInfo(factory, 0, &info), kResultOk);
  void *component = nullptr;
  ASSERT_EQ(factory->vtbl->createInstance(factory, info.cid, IComponent_iid.bytes, &component), kResultOk);
  // A component pointer points at its function-table pointer, so one dereference gives the
  // IComponent table; the same holds for the audio processor's table.
  auto *ic = *static_cast<const IComponentVtbl *const *>(component);
  auto *audio = query(component, IAudioProcessor_iid);
  ASSERT_TRUE(audio);
  auto *ia = *static_cast<const IAudioProcessorVtbl *const *>(audio);

  // The order of calls is initialize, setupProcessing, bus activation, setActive, then process;
  // teardown undoes them in reverse.
  ASSERT_EQ(ic->base.initialize(component, nullptr), kResultOk);
  ProcessSetup setup{0, kSample32, 256, 48000.0};
  ASSERT_EQ(ia->setupProcessing(audio, &setup), kResultOk);
  ic->activateBus(component, kAudio, kInput, 0, 1);
  ic->activateBus(component, kAudio, kOutput, 0, 1);
  ASSERT_EQ(ic->setActive(component, 1), kResultOk);
  mono_block block(256);
  mono_block_fill_tone(block);
  ASSERT_EQ(ia->process(audio, &block.data), kResultOk);
  EXPECT_TRUE(mono_block_changed_soundly(block));

  ic->setActive(component, 0);
  ic->base.terminate(component);
  release(audio);
  // The audio interface got from query is released first, so this release is expected to drop the
  // count to zero.
  EXPECT_EQ(release(component), 0u);
  EXPECT_TRUE(vst3_module_leave(module));
}

}  // namespace
