// The factory presets as VST 3 programs: what a host (and the public
// validator) reads of the unit structure, the program list and the program
// parameter, and loading a program through that parameter as hosts do, up to
// the processor's engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "abi_unit_info.h"
#include "controller.h"
#include "processor.h"
#include "state/state_blob.h"
#include "test_objects.h"
#include "engine/factory_presets.h"

namespace {

constexpr ParamID program_id = 0x70726F67;
std::u16string utf16(const char *text) { return std::u16string(text, text + std::strlen(text)); }

struct vst3_programs : testing::Test {
  controller *c = make_controller();
  const IEditControllerVtbl *e = c->edit_controller_face;
  IUnitInfo *units = static_cast<IUnitInfo *>(query(c, IUnitInfo_iid));
  const IUnitInfoVtbl *u = units ? units->vtbl : nullptr;
  recording_handler handler;

  void SetUp() override {
    ASSERT_NE(units, nullptr);
    release(units);  // the test's controller reference keeps it
    ASSERT_EQ(e->setComponentHandler(c, handler.handler()), kResultOk);
  }
  void TearDown() override { release(c); }
  std::vector<double> values() const { return std::vector<double>(c->values, c->values + parameter_count); }
};

std::vector<double> preset_values(int n) {
  return std::vector<double>(factory_presets[n].values, factory_presets[n].values + parameter_count);
}

// What a host follows to the presets: the parameter flagged as program
// change, its unit, that unit's program list, the list's names.
TEST_F(vst3_programs, a_host_finds_the_presets_through_the_program_parameter) {
  ASSERT_EQ(e->getParameterCount(c), 7);
  ParameterInfo info;
  ASSERT_EQ(e->getParameterInfo(c, 6, &info), kResultOk);
  EXPECT_EQ(info.id, program_id);
  EXPECT_EQ(std::u16string(info.title), u"Preset");
  EXPECT_EQ(std::u16string(info.shortTitle), u"Preset");
  EXPECT_EQ(std::u16string(info.units), u"");
  EXPECT_EQ(info.flags, kIsProgramChange | kIsList);  // not automatable
  EXPECT_EQ(info.flags & kCanAutomate, 0);
  EXPECT_EQ(info.stepCount, factory_preset_count - 1);
  EXPECT_EQ(info.defaultNormalizedValue, 0.0);
  EXPECT_EQ(info.unitId, kRootUnitId);

  ASSERT_EQ(u->getUnitCount(units), 1);
  UnitInfo unit;
  ASSERT_EQ(u->getUnitInfo(units, 0, &unit), kResultOk);
  EXPECT_EQ(unit.id, info.unitId);
  EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
  EXPECT_EQ(std::u16string(unit.name), u"Skarrow");
  EXPECT_NE(unit.programListId, kNoProgramListId);

  ASSERT_EQ(u->getProgramListCount(units), 1);
  ProgramListInfo list;
  ASSERT_EQ(u->getProgramListInfo(units, 0, &list), kResultOk);
  EXPECT_EQ(list.id, unit.programListId);
  EXPECT_EQ(std::u16string(list.name), u"Factory Presets");
  EXPECT_EQ(list.programCount, info.stepCount + 1);  // program j of N at j / (N - 1)

  std::set<std::u16string> names;
  for (int32_t j = 0; j < list.programCount; ++j) {
    char16 name[128];
    ASSERT_EQ(u->getProgramName(units, list.id, j, name), kResultOk);
    EXPECT_EQ(std::u16string(name), utf16(factory_presets[j].name));
    names.insert(name);
    // The parameter's value texts are the same names, and read back.
    char16 text[128];
    const double normalized = double(j) / info.stepCount;
    ASSERT_EQ(e->getParamStringByValue(c, program_id, normalized, text), kResultOk);
    EXPECT_EQ(std::u16string(text), std::u16string(name));
    ParamValue read = -1;
    ASSERT_EQ(e->getParamValueByString(c, program_id, name, &read), kResultOk);
    EXPECT_EQ(read, normalized);
    EXPECT_EQ(e->normalizedParamToPlain(c, program_id, normalized), j);
    EXPECT_EQ(e->plainParamToNormalized(c, program_id, j), normalized);
    EXPECT_EQ(u->hasProgramPitchNames(units, list.id, j), kResultFalse);
  }
  EXPECT_EQ(names.size(), size_t(factory_preset_count));
  EXPECT_EQ(names.count(u""), 0u);
}

// Everything outside the one unit and list is refused, and nothing is written.
TEST_F(vst3_programs, requests_outside_the_unit_and_list_are_refused) {
  UnitInfo unit;
  ProgramListInfo list;
  char16 name[128] = u"untouched";
  EXPECT_EQ(u->getUnitInfo(units, 1, &unit), kResultFalse);
  EXPECT_EQ(u->getUnitInfo(units, -1, &unit), kResultFalse);
  EXPECT_EQ(u->getProgramListInfo(units, 1, &list), kResultFalse);
  struct row {
    ProgramListID list;
    int32_t program;
  } rows[] = {{1, -1}, {1, factory_preset_count}, {0, 0}, {2, 0}, {kNoProgramListId, 0}};
  for (const row &r : rows) {
    EXPECT_EQ(u->getProgramName(units, r.list, r.program, name), kResultFalse) << r.list << " " << r.program;
    EXPECT_EQ(u->getProgramPitchName(units, r.list, r.program, 60, name), kResultFalse);
  }
  EXPECT_EQ(std::u16string(name), u"untouched");
  EXPECT_EQ(u->getProgramInfo(units, 1, 0, "MIDI Program", name), kResultFalse);
  EXPECT_EQ(u->getProgramPitchName(units, 1, 0, 60, name), kResultFalse);
  EXPECT_EQ(u->getSelectedUnit(units), kRootUnitId);
  EXPECT_EQ(u->selectUnit(units, kRootUnitId), kResultOk);
  EXPECT_EQ(u->selectUnit(units, 1), kResultFalse);
  UnitID by_bus = 77;
  EXPECT_EQ(u->getUnitByBus(units, 0, 0, 0, 0, &by_bus), kResultFalse);
  EXPECT_EQ(by_bus, 77);
  memory_stream data;
  EXPECT_EQ(u->setUnitProgramData(units, 1, 0, data.stream()), kResultFalse);
  EXPECT_EQ(u->getUnitInfo(units, 0, nullptr), kInvalidArgument);
  EXPECT_EQ(u->getProgramName(units, 1, 0, nullptr), kInvalidArgument);
  ParamValue read = 5;
  char16 unknown[] = u"Not A Preset";
  EXPECT_EQ(e->getParamValueByString(c, program_id, unknown, &read), kResultFalse);
  EXPECT_EQ(read, 5);
}

// Program j of N at j / (N - 1): the six values take the preset's, each told
// to the host as a whole gesture, and nothing restarts the component.
TEST_F(vst3_programs, setting_the_program_parameter_loads_the_preset) {
  const int last = factory_preset_count - 1;
  for (int j = last; j >= 0; --j) {
    SCOPED_TRACE(factory_presets[j].name);
    handler.calls.clear();
    ASSERT_EQ(e->setParamNormalized(c, program_id, double(j) / last), kResultOk);
    EXPECT_EQ(values(), preset_values(j));
    EXPECT_EQ(e->getParamNormalized(c, program_id), double(j) / last);
    std::vector<handler_call> expected;
    for (int i = 0; i < parameter_count; ++i) {
      const ParamID id = parameter_table[i].vst3_id;
      expected.push_back({"begin", id, 0});
      expected.push_back({"perform", id, e->getParamNormalized(c, id)});
      expected.push_back({"end", id, 0});
    }
    EXPECT_EQ(handler.calls, expected);
  }
  // Values between and beyond the steps select the nearest program below,
  // held to the list; a value that is not a number changes nothing.
  struct row {
    double normalized;
    int program;
  } rows[] = {{0.5 / last, 0}, {-0.3, 0}, {1.7, last}, {0.999, last}, {1.0 / factory_preset_count, 1}};
  for (const row &r : rows) {
    ASSERT_EQ(e->setParamNormalized(c, program_id, r.normalized), kResultOk);
    EXPECT_EQ(values(), preset_values(r.program)) << r.normalized;
  }
  handler.calls.clear();
  const double program = e->getParamNormalized(c, program_id);
  EXPECT_EQ(e->setParamNormalized(c, program_id, NAN), kInvalidArgument);
  EXPECT_EQ(values(), preset_values(1));
  EXPECT_EQ(e->getParamNormalized(c, program_id), program);
  EXPECT_TRUE(handler.calls.empty());
}

// Restoring a project sets the project's values and loads no program: the
// program parameter keeps what it had, and the host hears nothing.
TEST_F(vst3_programs, restoring_state_loads_no_program) {
  ASSERT_EQ(e->setParamNormalized(c, program_id, 3.0 / (factory_preset_count - 1)), kResultOk);
  handler.calls.clear();
  const float stored[parameter_count] = {1, 2, 3, 4, 5, 1};
  size_t size = 0;
  uint8_t *saved = state_blob_save(stored, 48000, "vst3", &size);
  ASSERT_NE(saved, nullptr);
  const std::vector<uint8_t> blob(saved, saved + size);
  std::free(saved);
  memory_stream stream(blob);
  ASSERT_EQ(e->setComponentState(c, stream.stream()), kResultOk);
  EXPECT_EQ(values(), (std::vector<double>{1, 2, 3, 4, 5, 1}));
  EXPECT_EQ(e->getParamNormalized(c, program_id), 3.0 / (factory_preset_count - 1));
  memory_stream again(blob);
  EXPECT_EQ(e->setState(c, again.stream()), kNotImplemented);
  EXPECT_TRUE(handler.calls.empty());
}

// A host loads a program: it sets the controller's program parameter and
// hands the processor that point and every edit the controller reported, as
// it does the editor's. The processor's engine then holds the preset, from a
// processor that held other values and was bypassed.
TEST_F(vst3_programs, the_processor_reaches_the_program_by_its_next_block) {
  processor *p = make_processor();
  ASSERT_NE(p, nullptr);
  start_processing(p);
  const int last = factory_preset_count - 1;
  for (int j = 0; j <= last; ++j) {
    SCOPED_TRACE(factory_presets[j].name);
    {
      const double elsewhere[parameter_count] = {0.11, 0.22, 0.33, 0.44, 0.55, 1.0};
      std::vector<std::unique_ptr<test_queue>> queues;
      test_changes changes;
      for (int i = 0; i < parameter_count; ++i) {
        queues.push_back(std::make_unique<test_queue>(
            parameter_table[i].vst3_id, std::vector<std::pair<int32_t, double>>{{0, elsewhere[i]}}));
        changes.queues.push_back(queues.back().get());
      }
      mono_block block(64, changes.changes());
      ASSERT_EQ(run_block(p, block), kResultOk);
      ASSERT_EQ(p->engine.parameter_values[parameter_bypass], 1.0f);
    }
    handler.calls.clear();
    ASSERT_EQ(e->setParamNormalized(c, program_id, double(j) / last), kResultOk);
    std::vector<std::unique_ptr<test_queue>> queues;
    test_changes changes;
    queues.push_back(std::make_unique<test_queue>(
        program_id, std::vector<std::pair<int32_t, double>>{{0, double(j) / last}}));
    for (const handler_call &call : handler.calls)
      if (call.what == "perform")
        queues.push_back(
            std::make_unique<test_queue>(call.id, std::vector<std::pair<int32_t, double>>{{0, call.value}}));
    for (auto &q : queues) changes.queues.push_back(q.get());
    mono_block block(64, changes.changes());
    ASSERT_EQ(run_block(p, block), kResultOk);
    for (int i = 0; i < parameter_count; ++i)
      EXPECT_EQ(p->engine.parameter_values[i], factory_presets[j].values[i]) << parameter_table[i].key;
  }
  release(p);
}

// The program parameter alone changes nothing at the processor: the values
// arrive as the six parameters' own edits, so a host that replays the
// program's value after a restore does not load it over the project.
TEST_F(vst3_programs, the_program_point_alone_leaves_the_processor_as_it_was) {
  processor *p = make_processor();
  ASSERT_NE(p, nullptr);
  start_processing(p);
  mono_block first(64);
  ASSERT_EQ(run_block(p, first), kResultOk);
  const std::vector<float> before(p->engine.parameter_values, p->engine.parameter_values + parameter_count);
  test_queue program(program_id, {{0, 1.0}});
  test_changes changes;
  changes.queues.push_back(&program);
  mono_block block(64, changes.changes());
  ASSERT_EQ(run_block(p, block), kResultOk);
  EXPECT_EQ(std::vector<float>(p->engine.parameter_values, p->engine.parameter_values + parameter_count),
            before);
  release(p);
}

}  // namespace
