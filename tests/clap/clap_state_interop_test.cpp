// A state saved by the CLAP module loads in the VST 3 and LV2 modules and
// theirs in it: all three loaded from their folders and bundles.
#include <gtest/gtest.h>

#include "clap_test_host.h"
#include "state_interop_modules.h"

namespace {

// Each test needs all three modules. SetUp stops the test when any of them failed to load,
// reporting that module's error text.
struct clap_state_interop : testing::Test {
  clap_module clap{native_path(SKARROW_CLAP_MODULE)};
  loaded_module vst3{native_path(SKARROW_VST3_MODULE)};
  loaded_module lv2{native_path(SKARROW_LV2_MODULE)};
  clap_test_host host;
  lv2_test_host lv2_host;
  void SetUp() override {
    ASSERT_TRUE(clap.factory) << clap.file.error;
    ASSERT_TRUE(vst3.handle) << vst3.error;
    ASSERT_TRUE(lv2.handle) << lv2.error;
  }
  const clap_plugin_state *state(const test_plugin &p) {
    return p.extension<clap_plugin_state>(clap_ext_state);
  }
  // A CLAP instance set to drive 90, heat 20, volume 50, bypass 1, saved.
  std::vector<uint8_t> clap_blob() {
    test_plugin p(clap.factory, host);
    test_events events;
    events.value(0, test_param_ids[0], 90);
    events.value(0, test_param_ids[2], 20);
    events.value(0, test_param_ids[4], 50);
    events.value(0, test_param_ids[5], 1);
    test_block block(16);
    block.process.in_events = &events.face;
    // The block applies the four events, so the save that follows sees them.
    p.plugin->process(p.plugin, &block.process);
    test_ostream out;
    EXPECT_TRUE(state(p)->save(p.plugin, &out.face));
    return out.bytes;
  }
};

TEST_F(clap_state_interop, vst3_and_clap_load_each_others_state) {
  vst3_pair vst(vst3);
  ASSERT_TRUE(vst.ia);
  memory_stream from_clap(clap_blob());
  ASSERT_EQ(vst.ie->setComponentState(vst.edit, from_clap.stream()), kResultOk);
  // The values are normalized to each parameter's range: drive 90/100 = 0.9, heat 20/100 = 0.2,
  // volume 50/200 = 0.25. Tone and mix keep their defaults of 50 and 100.
  EXPECT_EQ(vst.controller_normalized(), (std::vector<double>{0.9, 0.5, 0.2, 1.0, 0.25, 1.0}));

  // The queues carry normalized values at sample 0: 0.3 and 0.6 come back as 30 and 60 on the
  // 0..100 scale.
  test_queue tone(1278044914, {{0, 0.3}}), mix(907392060, {{0, 0.6}});
  test_changes changes;
  changes.queues = {&tone, &mix};
  vst3_pair other(vst3);
  other.run(changes.changes());
  memory_stream saved;
  ASSERT_EQ(other.ic->getState(other.component, saved.stream()), kResultOk);
  test_plugin p(clap.factory, host);
  // The stream hands out the VST 3 state 7 bytes per read.
  test_istream in(saved.bytes, 7);
  ASSERT_TRUE(state(p)->load(p.plugin, &in.face));
  // Tone and mix come from the VST 3 instance, and the other parameters are its defaults.
  EXPECT_EQ(p.values(), (std::vector<double>{50, 30, 50, 60, 100, 0}));
}

TEST_F(clap_state_interop, lv2_and_clap_load_each_others_state) {
  // These port values differ from the blob's on drive, heat, volume and bypass, so the saved state
  // below shows whether the restore took effect.
  const float ports[6] = {50, 50, 50, 100, 100, 1};
  lv2_instance plugin(lv2, lv2_host, ports);
  ASSERT_TRUE(plugin.handle && plugin.state);
  lv2_host.stored = clap_blob();
  ASSERT_EQ(plugin.state->restore(plugin.handle, lv2_test_host::retrieve, &lv2_host, 0, lv2_host.features),
            LV2_STATE_SUCCESS);
  plugin.disconnect_controls();
  plugin.descriptor->run(plugin.handle, 64);
  // stored is cleared so that save fills it with the LV2 module's own blob.
  lv2_host.stored.clear();
  ASSERT_EQ(plugin.state->save(plugin.handle, lv2_test_host::store, &lv2_host, 0, lv2_host.features),
            LV2_STATE_SUCCESS);

  // The LV2 module's blob, holding what the CLAP one held, loads back.
  test_plugin p(clap.factory, host, 0);
  // The stream hands out the LV2 blob 2 bytes per read.
  test_istream in(lv2_host.stored, 2);
  ASSERT_TRUE(state(p)->load(p.plugin, &in.face));
  // These are the values clap_blob set, round-tripped through the LV2 module.
  EXPECT_EQ(p.values(), (std::vector<double>{90, 50, 20, 100, 50, 1}));
}

}  // namespace
