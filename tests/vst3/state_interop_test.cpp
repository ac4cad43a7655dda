// A state saved by the LV2 module restores in the VST 3 processor and
// controller, and one saved by the VST 3 module restores in the LV2 plug-in:
// both modules loaded from their bundles, each through its own entry point.
#include <gtest/gtest.h>

#include "state_interop_modules.h"

namespace {

// Each test gets both modules loaded from their built paths and one shared LV2 host, whose store
// holds a single property that both the LV2 save and the VST 3 streams read from.
struct state_interop : testing::Test {
  loaded_module vst3{native_path(SKARROW_VST3_MODULE)};
  loaded_module lv2{native_path(SKARROW_LV2_MODULE)};
  lv2_test_host host;
  void SetUp() override {
    // A module that fails to load stops the test here, with the loader's error text in the failure
    // message.
    ASSERT_TRUE(vst3.handle) << vst3.error;
    ASSERT_TRUE(lv2.handle) << lv2.error;
  }
};

TEST_F(state_interop, lv2_state_restores_in_the_vst3_module) {
  // Port order is drive, tone, heat, mix, volume, enabled; the expected VST 3 values below follow
  // from these, e.g. volume 150 gives 0.75 and enabled 0 gives bypass 1.0.
  const float ports[6] = {25, 75, 10, 40, 150, 0};  // enabled 0: bypassed
  lv2_instance plugin(lv2, host, ports);
  ASSERT_TRUE(plugin.handle && plugin.state);
  ASSERT_EQ(plugin.state->save(plugin.handle, lv2_test_host::store, &host, 0, host.features),
            LV2_STATE_SUCCESS);
  ASSERT_FALSE(host.stored.empty());

  vst3_pair vst(vst3);
  ASSERT_TRUE(vst.ia);
  // Processor and controller each read their own stream over the same bytes.
  memory_stream for_processor(host.stored), for_controller(host.stored);
  ASSERT_EQ(vst.ic->setState(vst.component, for_processor.stream()), kResultOk);
  ASSERT_EQ(vst.ie->setComponentState(vst.edit, for_controller.stream()), kResultOk);
  // One block runs between the restore and the processor's getState.
  vst.run();
  memory_stream saved;
  ASSERT_EQ(vst.ic->getState(vst.component, saved.stream()), kResultOk);
  EXPECT_EQ(vst.controller_normalized(), (std::vector<double>{0.25, 0.75, 0.1, 0.4, 0.75, 1.0}));

  // And back: the VST 3 blob of the same six values restores in the plug-in.
  const float other_ports[6] = {50, 50, 50, 100, 100, 1};
  lv2_instance other(lv2, host, other_ports);
  ASSERT_TRUE(other.handle && other.state);
  // The VST 3 blob replaces the stored property; retrieve hands it back as an atom Chunk whatever
  // key the plug-in asks for.
  host.stored = saved.bytes;
  ASSERT_EQ(other.state->restore(other.handle, lv2_test_host::retrieve, &host, 0, host.features),
            LV2_STATE_SUCCESS);
  // With the controls still connected, their differing values would win over the restored ones at
  // the next run.
  other.disconnect_controls();
  other.descriptor->run(other.handle, 64);
  host.stored.clear();
  // The cleared store now holds only what this save writes.
  ASSERT_EQ(other.state->save(other.handle, lv2_test_host::store, &host, 0, host.features),
            LV2_STATE_SUCCESS);
  memory_stream round_trip(host.stored);
  ASSERT_EQ(vst.ie->setComponentState(vst.edit, round_trip.stream()), kResultOk);
  // Matching the first check shows the six values survived LV2 to VST 3 to LV2 and back.
  EXPECT_EQ(vst.controller_normalized(), (std::vector<double>{0.25, 0.75, 0.1, 0.4, 0.75, 1.0}));
}

TEST_F(state_interop, vst3_state_restores_in_the_lv2_plugin) {
  vst3_pair vst(vst3);
  ASSERT_TRUE(vst.ia);
  // Only drive, heat and volume change; tone, mix and bypass keep the processor's defaults and
  // appear as 0.5, 1.0 and 0.0 below.
  test_queue drive(1955105482, {{0, 0.9}}), heat(417465296, {{0, 0.2}}), volume(115099194, {{0, 0.25}});
  test_changes changes;
  changes.queues = {&drive, &heat, &volume};
  vst.run(changes.changes());
  memory_stream saved;
  ASSERT_EQ(vst.ic->getState(vst.component, saved.stream()), kResultOk);

  const float ports[6] = {50, 50, 50, 100, 100, 1};
  lv2_instance plugin(lv2, host, ports);
  ASSERT_TRUE(plugin.handle && plugin.state);
  host.stored = saved.bytes;
  ASSERT_EQ(plugin.state->restore(plugin.handle, lv2_test_host::retrieve, &host, 0, host.features),
            LV2_STATE_SUCCESS);
  plugin.disconnect_controls();
  plugin.descriptor->run(plugin.handle, 64);
  host.stored.clear();
  ASSERT_EQ(plugin.state->save(plugin.handle, lv2_test_host::store, &host, 0, host.features),
            LV2_STATE_SUCCESS);
  // map_uri returns the existing URID for a URI already mapped, so this compares against the same
  // number retrieve used.
  EXPECT_EQ(host.stored_type, lv2_test_host::map_uri(&host, LV2_ATOM__Chunk));

  // A fresh pair, so the controller's values can only come from the LV2 blob.
  vst3_pair check(vst3);
  memory_stream lv2_blob(host.stored);
  ASSERT_EQ(check.ie->setComponentState(check.edit, lv2_blob.stream()), kResultOk);
  EXPECT_EQ(check.controller_normalized(), (std::vector<double>{0.9, 0.5, 0.2, 1.0, 0.25, 0.0}));
}

}  // namespace
