// The CLAP module as a host sees it: loaded from its folder, entered through
// clap_entry, driven through our own test host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "abi_audio_ports.h"
#include "abi_latency.h"
#include "clap_test_host.h"

namespace {

// Each test gets the built module loaded from its path, with clap_entry's init already called and
// the plugin factory fetched. SetUp stops the test with the loader's error text when no factory
// came back, so the test bodies can use module.factory without checking it. The module member is
// declared before the host, so it is destroyed after it, and deinit runs last.
struct clap_module_fixture : testing::Test {
  clap_module module{native_path(SKARROW_CLAP_MODULE)};
  clap_test_host host;
  void SetUp() override { ASSERT_TRUE(module.factory) << module.file.error; }
};

using clap_entry_test = clap_module_fixture;

// Two extra inits followed by two deinits leave exactly one init outstanding, the fixture's own.
// The plug-in created afterwards therefore only works if the module counts the init and deinit
// calls as pairs.
TEST_F(clap_entry_test, init_and_deinit_pair_up_any_number_of_times) {
  // The fixture's init is one; two more pairs, then one more plug-in.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(module.entry->init(SKARROW_CLAP_MODULE));
  // The number of deinit calls matches the extra inits, so the balance returns to the fixture's
  // single init.
  for (int i = 0; i < 2; ++i) module.entry->deinit();
  // This uses the default rate argument, which the next line expects to activate the instance.
  test_plugin p(module.factory, host);
  EXPECT_TRUE(p.active);
  // The id differs from the preset-discovery ids that clap_presets_test fetches only in its
  // version suffix. Such an id is answered with null, just as a null id is.
  EXPECT_EQ(module.entry->get_factory("clap.preset-discovery-factory/0"), nullptr);
  EXPECT_EQ(module.entry->get_factory(nullptr), nullptr);
  EXPECT_EQ(module.entry->clap_version.major, 1u);
}

// The factory lists exactly one descriptor, so index 1 is already past the end and must give null.
TEST_F(clap_entry_test, one_descriptor_with_our_id_and_features) {
  const clap_plugin_factory *f = module.factory;
  ASSERT_EQ(f->get_plugin_count(f), 1u);
  EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
  const clap_plugin_descriptor *d = f->get_plugin_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->id, "com.quenvar.skarrow");
  EXPECT_STREQ(d->name, "Skarrow");
  EXPECT_STREQ(d->vendor, "Quenvar");
  EXPECT_STREQ(d->version, SKARROW_PROJECT_VERSION);
  std::vector<std::string> features;
  // The features field is a null-terminated array of C strings. Walking it until the null entry
  // collects the features in their declared order.
  for (const char *const *x = d->features; *x; ++x) features.push_back(*x);
  EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "distortion", "mono"}));
  // create_plugin answers only the descriptor's own id; any other id, or a null id, gives null.
  EXPECT_EQ(f->create_plugin(f, &host.host, "com.quenvar.other"), nullptr);
  EXPECT_EQ(f->create_plugin(f, &host.host, nullptr), nullptr);
}

using clap_extensions_test = clap_module_fixture;

// The four listed ids must resolve, while an id the module does not serve and a null id both give
// null.
TEST_F(clap_extensions_test, ports_latency_and_unknown_ids) {
  test_plugin p(module.factory, host);
  ASSERT_TRUE(p.active);
  for (const char *id : {"clap.params", "clap.state", "clap.audio-ports", "clap.latency"})
    EXPECT_NE(p.plugin->get_extension(p.plugin, id), nullptr) << id;
  EXPECT_EQ(p.plugin->get_extension(p.plugin, "clap.note-ports"), nullptr);
  EXPECT_EQ(p.plugin->get_extension(p.plugin, nullptr), nullptr);

  // Both directions are checked by the same loop, with expectations that mirror each other.
  const auto *ports = p.extension<clap_plugin_audio_ports>(clap_ext_audio_ports);
  for (bool is_input : {true, false}) {
    ASSERT_EQ(ports->count(p.plugin, is_input), 1u);
    clap_audio_port_info info;
    ASSERT_TRUE(ports->get(p.plugin, 0, is_input, &info));
    // The input port's in_place_pair names the output's id and the output's names the input's,
    // which tells a host that one buffer may serve both. test_block's in_place mode uses exactly
    // that.
    EXPECT_EQ(info.id, is_input ? 0u : 1u);
    EXPECT_EQ(info.in_place_pair, is_input ? 1u : 0u);
    EXPECT_STREQ(info.name, is_input ? "Input" : "Output");
    EXPECT_EQ(info.flags, clap_audio_port_is_main);
    EXPECT_EQ(info.channel_count, 1u);
    EXPECT_STREQ(info.port_type, "mono");
    // Each direction has a single port, so index 1 is refused.
    EXPECT_FALSE(ports->get(p.plugin, 1, is_input, &info));
  }
  EXPECT_EQ(p.extension<clap_plugin_latency>(clap_ext_latency)->get(p.plugin), 0u);
}

// A rate of 0 leaves the instance initialised but never activated, so the params extension is
// checked without audio.
TEST_F(clap_extensions_test, six_parameters_with_the_vst3_ids_ranges_and_flags) {
  test_plugin p(module.factory, host, 0);
  const auto *params = p.extension<clap_plugin_params>(clap_ext_params);
  ASSERT_EQ(params->count(p.plugin), 6u);
  struct row {
    const char *name;
    double max, def;
    uint32_t flags;
  };
  // Every row expects a minimum of 0. The flags are compared as the raw numbers the extension
  // reports.
  const row rows[6] = {{"Drive", 100, 50, 32}, {"Tone", 100, 50, 32},    {"Heat", 100, 50, 32},
                       {"Mix", 100, 100, 32},  {"Volume", 200, 100, 32}, {"Bypass", 1, 0, 32 | 16 | 1}};
  for (uint32_t i = 0; i < 6; ++i) {
    clap_param_info info;
    ASSERT_TRUE(params->get_info(p.plugin, i, &info));
    EXPECT_EQ(info.id, test_param_ids[i]);
    EXPECT_STREQ(info.name, rows[i].name);
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.flags, rows[i].flags) << rows[i].name;
    EXPECT_EQ(info.min_value, 0.0);
    EXPECT_EQ(info.max_value, rows[i].max);
    EXPECT_EQ(info.default_value, rows[i].def);
    // Straight after init, get_value already reports each default, so no event is needed to reach
    // the defaults.
    EXPECT_EQ(p.value(info.id), rows[i].def);
  }
  clap_param_info info;
  // Index 6 lies past the six parameters, and id 42 matches none of them.
  EXPECT_FALSE(params->get_info(p.plugin, 6, &info));
  double v;
  EXPECT_FALSE(params->get_value(p.plugin, 42, &v));
}

TEST_F(clap_extensions_test, texts_are_the_vst3_modules_both_ways) {
  test_plugin p(module.factory, host, 0);
  const auto *params = p.extension<clap_plugin_params>(clap_ext_params);
  const clap_id drive = test_param_ids[0], volume = test_param_ids[4], bypass = test_param_ids[5];
  struct to_text {
    clap_id id;
    double value;
    const char *text;
  };
  // These expectations fix the formatting to two decimals with no clamping: -5 on drive and 0.5 on
  // bypass both pass through. 28.996 shows as "28.99", yet 100 * 0.29, a double just under 29,
  // shows as "29.00". Neither plain rounding nor plain truncation of the double gives both
  // results.
  for (const to_text &c :
       {to_text{drive, 50, "50.00"}, to_text{volume, 200, "200.00"}, to_text{bypass, 0.5, "0.50"},
        to_text{drive, 100 * 0.29, "29.00"}, to_text{drive, 28.996, "28.99"}, to_text{drive, -5, "-5.00"}}) {
    char text[64];
    ASSERT_TRUE(params->value_to_text(p.plugin, c.id, c.value, text, sizeof text)) << c.value;
    EXPECT_STREQ(text, c.text);
  }
  char small[5];
  // A 5-byte buffer cannot hold "50.00" plus its terminator (6 bytes), so the call fails rather
  // than writing a shortened text.
  EXPECT_FALSE(params->value_to_text(p.plugin, drive, 50, small, sizeof small));  // "50.00" needs 6
  char text[64];
  EXPECT_FALSE(params->value_to_text(p.plugin, 42, 50, text, sizeof text));
  // A non-finite value gets no text at all.
  EXPECT_FALSE(
      params->value_to_text(p.plugin, drive, std::numeric_limits<double>::infinity(), text, sizeof text));

  struct to_value {
    clap_id id;
    const char *text;
    double value;
  };
  // Parsing takes a leading number and ignores whatever follows it, so "12abc" gives 12. Text with
  // no number gives 0 and still succeeds. No clamping is applied: 250 is kept for volume even
  // though its maximum is 200.
  for (const to_value &c :
       {to_value{drive, "50.7", 50.7}, to_value{drive, "12abc", 12}, to_value{volume, "250", 250},
        to_value{drive, "-5", -5}, to_value{drive, "abc", 0}}) {
    // v starts at -1 so that a call leaving it untouched would show up as a mismatch.
    double v = -1;
    ASSERT_TRUE(params->text_to_value(p.plugin, c.id, c.text, &v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  double v;
  EXPECT_FALSE(params->text_to_value(p.plugin, 42, "1", &v));
}

using clap_params_test = clap_module_fixture;

// Host values as the engine takes them: clamped, bypass cast to an integer.
TEST_F(clap_params_test, values_are_clamped_and_bypass_is_stepped) {
  // Each step sends one value event at time 0 through one 16-frame block, then reads the value
  // back.
  test_plugin p(module.factory, host);
  ASSERT_TRUE(p.active);
  struct step {
    int index;
    double sent, seen;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The steps run in order and share one instance. Bypass is cast toward zero, so 0.99 and 0.5
  // both give 0, while 7 is clamped to 1. The NaN sent to tone leaves the 12.5 set by the step
  // before it.
  for (const step &s : {step{0, 150, 100}, step{4, -3, 0}, step{4, 250, 200}, step{5, 0.99, 0}, step{5, 1, 1},
                        step{5, 7, 1}, step{5, 0.5, 0}, step{1, 12.5, 12.5}, step{1, nan, 12.5}}) {
    test_events events;
    events.value(0, test_param_ids[s.index], s.sent);
    test_block block(16);
    block.process.in_events = &events.face;
    p.plugin->process(p.plugin, &block.process);
    EXPECT_EQ(p.value(test_param_ids[s.index]), s.seen) << s.index << " " << s.sent;
  }
  // An unknown id and an event of another type change nothing.
  test_events events;
  // Id 42 names no parameter.
  events.value(0, 42, 1);
  // A gesture-begin on the input list is not a value event, so drive keeps the 100 that the first
  // step clamped it to.
  clap_event_param_gesture gesture{
      {sizeof(clap_event_param_gesture), 0, 0, clap_event_type_param_gesture_begin, 0}, test_param_ids[0]};
  events.raw(&gesture, sizeof gesture);
  test_block block(16);
  block.process.in_events = &events.face;
  EXPECT_EQ(p.plugin->process(p.plugin, &block.process), clap_process_continue);
  EXPECT_EQ(p.value(test_param_ids[0]), 100);
}

// rate 0 means the instance never activates, so only flush can apply these events. The output list
// stays empty because no page gesture is pending.
TEST_F(clap_params_test, flush_applies_events_without_audio) {
  test_plugin inactive(module.factory, host, 0);
  const auto *params = inactive.extension<clap_plugin_params>(clap_ext_params);
  test_events events;
  events.value(0, test_param_ids[2], 20);
  events.value(0, test_param_ids[5], 1);
  test_output_events out;
  params->flush(inactive.plugin, &events.face, &out.face);
  EXPECT_EQ(inactive.value(test_param_ids[2]), 20);
  EXPECT_EQ(inactive.value(test_param_ids[5]), 1);
  EXPECT_TRUE(out.events.empty());

  // The extension table fetched from the inactive instance is called with the active instance's
  // plugin; each function is handed the plugin it acts on.
  test_plugin active(module.factory, host);
  params->flush(active.plugin, &events.face, &out.face);
  EXPECT_EQ(active.value(test_param_ids[2]), 20);
}

}  // namespace
