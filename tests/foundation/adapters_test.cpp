/*
 * Drives the callback tables that plugin adapters fill for a host application, and checks what
 * comes back through them. A test activates a zeroed table for a server class, creates instances
 * through its create slot, calls other slots and then destroys what it made. The test instances
 * write their calls to InstanceLog, so most checks compare that log, the slot's return value, or
 * both. Factory mode, the log, the scene-loaded flag and the recorded message boxes are shared
 * beyond a single test, so they must be set or reset before a check relies on them. The later
 * tests make instances throw or fault on purpose and check that the host still gets an ordinary
 * return value.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.h"
#include "foundation/server_adapters.h"
#include "test_instances.h"

namespace {

using Calls = std::vector<std::string>;

// The factory mode lives outside the fixture. It is put back to Make on both sides of a test,
// because a mode left on failure would make create return null in whatever test runs next.
class Adapters : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests compare the whole call list, so an entry left by an earlier test would fail them.
    InstanceLog::reset();
    factory_mode() = FactoryMode::Make;
  }
  void TearDown() override { factory_mode() = FactoryMode::Make; }

  FakeHost host;
  SaveState save_state = {HOST_STATE_TEXT, nullptr, nullptr};
  LoadState load_state = {HOST_STATE_TEXT, nullptr, nullptr};
  // An arbitrary non-null id. The tests pass it in and compare it, but never follow it as a
  // pointer.
  const HostItemID item = reinterpret_cast<HostItemID>(uintptr_t(0x10000001));
};

TEST_F(Adapters, DisplacementCallbacksReachTheInstanceInOrder) {
  HostDisplacementHandler t = {};
  // An assertion rather than an expectation: if activation failed, the slots of the zeroed table
  // would still be null and the calls below would crash.
  ASSERT_EQ(displacement_handler_activate<TestDisplacementServer>(3, FakeHost::global, &t, nullptr),
            0);
  const char *error = nullptr;
  HostInstance instance = t.create(&error, item);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(static_cast<DisplacementInstance *>(instance)->item_id, item);
  EXPECT_EQ(t.load(instance, &load_state), nullptr);
  EXPECT_EQ(t.save(instance, &save_state), nullptr);
  // The log entry carries the frame but not the time, so this call appears below as "new_time 12".
  EXPECT_EQ(t.new_time(instance, HOST_ITEM_NONE, 12, 0.4), nullptr);
  t.evaluate(instance, nullptr);
  EXPECT_EQ(t.flags(instance), 5u);
  EXPECT_STREQ(t.describe(instance), "TestDisplacement");
  EXPECT_EQ(t.use_items(instance), test_item_list());
  t.change_id(instance, nullptr);
  t.destroy(instance);
  // Destroying null must be harmless and reach no instance, which is why the expected list ends
  // with a single "destroy".
  t.destroy(nullptr);
  EXPECT_EQ(InstanceLog::calls(), (Calls{"load", "save", "new_time 12", "evaluate", "flags",
                                         "describe", "use_items", "change_id", "destroy"}));
}

TEST_F(Adapters, ShaderPixelImageAndMotionCallbacksReachTheirOperations) {
  const char *error = nullptr;
  HostShaderHandler s = {};
  ASSERT_EQ(shader_handler_activate<TestShaderServer>(3, FakeHost::global, &s, nullptr), 0);
  HostInstance shader = s.create(&error);
  s.init(shader);
  s.new_time(shader, 3, 0.1);
  s.evaluate(shader, nullptr);
  s.cleanup(shader);
  EXPECT_EQ(s.flags(shader), 5u);
  EXPECT_EQ(s.use_items(shader), test_item_list());
  s.destroy(shader);
  EXPECT_EQ(InstanceLog::calls(),
            (Calls{"init", "new_time 3", "evaluate", "cleanup", "flags", "use_items", "destroy"}));

  // Each handler kind starts from an empty log, so its expected list holds its own calls alone.
  InstanceLog::reset();
  HostPixelFilterHandler p = {};
  ASSERT_EQ(pixel_filter_handler_activate<TestPixelFilterServer>(3, FakeHost::global, &p, nullptr),
            0);
  HostInstance pixel = p.create(&error);
  p.init(pixel);
  p.process(pixel, nullptr);
  EXPECT_STREQ(p.describe(pixel), "TestPixelFilter");
  // The base's defaults: no items, and an id change is ignored.
  EXPECT_EQ(p.use_items(pixel), nullptr);
  p.change_id(pixel, nullptr);
  p.destroy(pixel);
  EXPECT_EQ(InstanceLog::calls(), (Calls{"init", "process", "describe", "destroy"}));

  InstanceLog::reset();
  HostImageFilterHandler i = {};
  ASSERT_EQ(image_filter_handler_activate<TestImageFilterServer>(3, FakeHost::global, &i, nullptr),
            0);
  HostInstance image = i.create(&error);
  i.process(image, nullptr);
  EXPECT_EQ(i.flags(image), 5u);
  i.destroy(image);
  EXPECT_EQ(InstanceLog::calls(), (Calls{"process", "flags", "destroy"}));

  InstanceLog::reset();
  HostItemMotionHandler m = {};
  ASSERT_EQ(item_motion_handler_activate<TestItemMotionServer>(3, FakeHost::global, &m, nullptr),
            0);
  // Create takes the item here, as it does for displacement; the shader, pixel filter and image
  // filter slots take just the error slot.
  HostInstance motion = m.create(&error, item);
  EXPECT_EQ(static_cast<ItemMotionInstance *>(motion)->item_id, item);
  m.evaluate(motion, nullptr);
  EXPECT_STREQ(m.describe(motion), "TestItemMotion");
  m.change_id(motion, nullptr);
  m.destroy(motion);
  EXPECT_EQ(InstanceLog::calls(), (Calls{"evaluate", "describe", "change_id", "destroy"}));
}

TEST_F(Adapters, CopyGivesTheSecondInstanceTheSettingsOfTheFirst) {
  HostShaderHandler t = {};
  shader_handler_activate<TestShaderServer>(3, FakeHost::global, &t, nullptr);
  const char *error = nullptr;
  HostInstance a = t.create(&error);
  HostInstance b = t.create(&error);
  // The two values differ so that the direction of the copy shows: from 1 and 2, copy(a, b) must
  // give 1 and 1. Swapped arguments would give 2 and 2.
  static_cast<TestShader *>(a)->value = 1;
  static_cast<TestShader *>(b)->value = 2;
  EXPECT_EQ(t.copy(a, b), nullptr);
  EXPECT_EQ(static_cast<TestShader *>(a)->value, 1);
  EXPECT_EQ(static_cast<TestShader *>(b)->value, 1);
  t.destroy(a);
  t.destroy(b);
}

// Which loads set the scene-loaded flag, and which calls re-bind (and so
// clear it).
TEST_F(Adapters, SceneLoadedFlagIsSetByRenderingLoadsAndClearedByTheNextFrame) {
  const char *error = nullptr;
  HostDisplacementHandler d = {};
  HostShaderHandler s = {};
  HostPixelFilterHandler p = {};
  HostImageFilterHandler i = {};
  HostItemMotionHandler m = {};
  displacement_handler_activate<TestDisplacementServer>(3, FakeHost::global, &d, nullptr);
  shader_handler_activate<TestShaderServer>(3, FakeHost::global, &s, nullptr);
  pixel_filter_handler_activate<TestPixelFilterServer>(3, FakeHost::global, &p, nullptr);
  image_filter_handler_activate<TestImageFilterServer>(3, FakeHost::global, &i, nullptr);
  item_motion_handler_activate<TestItemMotionServer>(3, FakeHost::global, &m, nullptr);
  HostInstance di = d.create(&error, item), si = s.create(&error), pi = p.create(&error),
               ii = i.create(&error), mi = m.create(&error, item);

  EXPECT_EQ(scene_loaded_flag, 1);  // set when the module loads
  d.new_time(di, HOST_ITEM_NONE, 1, 0);
  EXPECT_EQ(scene_loaded_flag, 0);

  // The flag was cleared just above, so if either of these loads set it, the next check would see
  // 1.
  i.load(ii, &load_state);
  m.load(mi, &load_state);
  EXPECT_EQ(scene_loaded_flag, 0);  // gamma and floatwise loads do not set it

  // One row per handler kind whose load sets the flag. The keeps step must leave it at 1 and the
  // clears step must bring it to 0. Displacement clears it in new_time, so it has nothing to put
  // in the keeps step; shader and pixel filter clear it in init, and their new_time leaves it
  // alone.
  struct Case {
    const char *what;
    std::function<void()> load, next_frame_keeps, next_frame_clears;
  };
  std::vector<Case> cases = {
      {"displacement", [&] { d.load(di, &load_state); }, [] {},
       [&] { d.new_time(di, HOST_ITEM_NONE, 2, 0); }},
      {"shader", [&] { s.load(si, &load_state); }, [&] { s.new_time(si, 2, 0); },
       [&] { s.init(si); }},
      {"pixel filter", [&] { p.load(pi, &load_state); }, [&] { p.new_time(pi, 2, 0); },
       [&] { p.init(pi); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The flag is 0 on entry, from the displacement new_time above or from the previous row's last
    // step, so the 1 that follows can come from this load alone.
    c.load();
    EXPECT_EQ(scene_loaded_flag, 1);
    c.next_frame_keeps();
    EXPECT_EQ(scene_loaded_flag, 1);
    c.next_frame_clears();
    EXPECT_EQ(scene_loaded_flag, 0);
  }
  // The braced list needs a single element type, which works because the five destroy slots share
  // one signature.
  for (auto pair :
       {std::make_pair(d.destroy, di), std::make_pair(s.destroy, si), std::make_pair(p.destroy, pi),
        std::make_pair(i.destroy, ii), std::make_pair(m.destroy, mi)})
    pair.first(pair.second);
}

TEST_F(Adapters, CreateReportsAMissingClassOrAFailedAllocation) {
  HostDisplacementHandler d = {};
  HostImageFilterHandler i = {};
  displacement_handler_activate<TestDisplacementServer>(3, FakeHost::global, &d, nullptr);
  image_filter_handler_activate<TestImageFilterServer>(3, FakeHost::global, &i, nullptr);
  // The out-of-memory text differs by handler kind, so a row holds one text for each table. A
  // throwing factory gives the same general text for both.
  struct Case {
    FactoryMode mode;
    const char *displacement_text;
    const char *image_filter_text;
  };
  const Case cases[] = {
      {FactoryMode::OutOfMemory, "Not enough memory for new().",
       "Not enough memory for newImageFilter()."},
      {FactoryMode::Throws, kOperationFailedText, kOperationFailedText},
  };
  for (const Case &c : cases) {
    // The mode changes after activation, so the tables are already filled and the failure arises
    // inside create.
    factory_mode() = c.mode;
    const char *error = nullptr;
    EXPECT_EQ(d.create(&error, item), nullptr);
    EXPECT_STREQ(error, c.displacement_text);
    // Cleared again so that the text checked next must have been written by the image filter's
    // create, not left by the displacement call.
    error = nullptr;
    EXPECT_EQ(i.create(&error), nullptr);
    EXPECT_STREQ(error, c.image_filter_text);
    EXPECT_EQ(d.create(nullptr, item), nullptr);  // no error slot: no write
  }
}

TEST_F(Adapters, NoExceptionLeavesAnAdapter) {
  HostShaderHandler t = {};
  shader_handler_activate<TestShaderServer>(3, FakeHost::global, &t, nullptr);
  const char *error = nullptr;
  HostInstance a = t.create(&error);
  HostInstance b = t.create(&error);
  // These five slots return an error text, so one loop covers them. The last name includes the
  // frame, as its log entry does, and so matches the call with frame 1.
  for (const char *operation : {"copy", "load", "save", "init", "new_time 1"}) {
    InstanceLog::throw_in() = operation;
    // Starts from 0 so that the check after "load" proves the failing load itself set the flag.
    scene_loaded_flag = 0;
    const char *result = std::string(operation) == "copy"   ? t.copy(a, b)
                         : std::string(operation) == "load" ? t.load(a, &load_state)
                         : std::string(operation) == "save" ? t.save(a, &save_state)
                         : std::string(operation) == "init" ? t.init(a)
                                                            : t.new_time(a, 1, 0);
    EXPECT_STREQ(result, kOperationFailedText) << operation;
    // A failed load still makes the next frame re-bind the items.
    if (std::string(operation) == "load") {
      EXPECT_EQ(scene_loaded_flag, 1);
    }
  }
  InstanceLog::throw_in() = "evaluate";
  // Evaluate and cleanup have no result checked here; the test passes this point if the exception
  // does not escape the slot.
  t.evaluate(a, nullptr);
  InstanceLog::throw_in() = "cleanup";
  t.cleanup(a);
  InstanceLog::throw_in() = "flags";
  // The remaining slots fall back to neutral values: flags gives 0 instead of the usual 5,
  // describe an empty text rather than null, and use_items null.
  EXPECT_EQ(t.flags(a), 0u);
  InstanceLog::throw_in() = "describe";
  EXPECT_STREQ(t.describe(a), "");
  InstanceLog::throw_in() = "use_items";
  EXPECT_EQ(t.use_items(a), nullptr);
  InstanceLog::throw_in() = "change_id";
  t.change_id(a, nullptr);
  // An exception is told through the slot's value only, never a box.
  EXPECT_TRUE(os_message_boxes().empty());
  t.destroy(a);
  t.destroy(b);
}

// A 5.x host passes the handler class's version, 1 to 3; a later host's 4
// brings a record of another shape.
TEST_F(Adapters, InterfaceActivationOpensOptionsForTheHandlerVersions) {
  TestDisplacement instance(item);
  // Two items in the fake host are what makes the name count 2 while the options are open.
  host.items = {{HOST_ITEM_OBJECT, "Grid"}, {HOST_ITEM_LIGHT, "Sun"}};
  int names_while_open = -1;
  // Runs from inside the options call, the one moment when the name list is filled; once
  // activation returns, the count is back to 0.
  InstanceLog::options_action() = [&] { names_while_open = scene_item_names.count(); };
  // Versions just outside the range, 4 above and 0 below, must be refused with a non-zero result
  // before options is reached, so the log stays empty.
  EXPECT_EQ(interface_activate<DisplacementInstance>(4, FakeHost::global, &instance, nullptr), 1);
  EXPECT_EQ(interface_activate<DisplacementInstance>(0, FakeHost::global, &instance, nullptr), 1);
  EXPECT_TRUE(InstanceLog::calls().empty());
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    // Empties the recorded calls alone, so the options action installed above stays in place for
    // the next version.
    InstanceLog::calls().clear();
    // Back to a count the list cannot have, so a 2 from the previous version cannot pass for this
    // one.
    names_while_open = -1;
    EXPECT_EQ(
        interface_activate<DisplacementInstance>(version, FakeHost::global, &instance, nullptr), 0);
    EXPECT_EQ(InstanceLog::calls(), (Calls{"options"}));
    EXPECT_EQ(names_while_open, 2);
    EXPECT_EQ(scene_item_names.count(), 0);
  }
}

// A version-1 displacement or item-motion table hands create no item (the
// host passes only the error slot); from version 2 the item comes along.
TEST_F(Adapters, VersionOneCreateGetsNoItem) {
  const char *error = nullptr;
  // Version 1 has its own table types, whose create and copy take no item. Version 2 fills the
  // same types that other tests activate with version 3, so the table passed must match the
  // version number.
  HostDisplacementHandlerV1 d1 = {};
  HostItemMotionHandlerV1 m1 = {};
  ASSERT_EQ(
      displacement_handler_activate<TestDisplacementServer>(1, FakeHost::global, &d1, nullptr), 0);
  ASSERT_EQ(item_motion_handler_activate<TestItemMotionServer>(1, FakeHost::global, &m1, nullptr),
            0);
  HostInstance displacement = d1.create(&error);
  HostInstance motion = m1.create(&error);
  ASSERT_NE(displacement, nullptr);
  ASSERT_NE(motion, nullptr);
  EXPECT_EQ(static_cast<DisplacementInstance *>(displacement)->item_id, HOST_ITEM_NONE);
  EXPECT_EQ(static_cast<ItemMotionInstance *>(motion)->item_id, HOST_ITEM_NONE);
  EXPECT_EQ(d1.copy(displacement, displacement), nullptr);
  d1.destroy(displacement);
  m1.destroy(motion);

  HostDisplacementHandler d2 = {};
  HostItemMotionHandler m2 = {};
  displacement_handler_activate<TestDisplacementServer>(2, FakeHost::global, &d2, nullptr);
  item_motion_handler_activate<TestItemMotionServer>(2, FakeHost::global, &m2, nullptr);
  displacement = d2.create(&error, item);
  motion = m2.create(&error, item);
  EXPECT_EQ(static_cast<DisplacementInstance *>(displacement)->item_id, item);
  EXPECT_EQ(static_cast<ItemMotionInstance *>(motion)->item_id, item);
  // Copy's third argument, the item, changes nothing of the instance.
  const HostItemID other = reinterpret_cast<HostItemID>(uintptr_t(0x10000002));
  EXPECT_EQ(d2.copy(displacement, displacement, other), nullptr);
  EXPECT_EQ(static_cast<DisplacementInstance *>(displacement)->item_id, item);
  d2.destroy(displacement);
  m2.destroy(motion);
}

// A shader whose evaluate faults while `faults` is set; it counts the
// calls that reached it (from any thread).
class FaultingShader : public ShaderInstance {
 public:
  // The item is ignored; the shader create slot has no such argument to pass on.
  explicit FaultingShader(HostItemID) {}
  void copy(const ShaderInstance &) override {}
  // Counted apart from the rendering calls, so a test can show that saving still works while
  // `calls` stands still.
  void save(const SaveState &) override { ++saves; }
  void load(const LoadState &) override {}
  void init() override { ++calls; }
  void cleanup() override { ++calls; }
  void new_time(int, double) override { ++calls; }
  int flags() override { return 2; }
  // Counts before faulting, so a call that faults is included in the total.
  void evaluate(HostShaderAccess *) override {
    ++calls;
    if (faults) deliberate_faults::write_through_null();
  }
  const char *describe() override { return "faulting"; }
  const HostItemID *use_items() override { return nullptr; }
  void change_id(const HostItemID *) override {}
  void options() override {}

  // Atomic because several threads evaluate one instance at once. The plain fields below are used
  // from one thread, or set before the threads start.
  std::atomic<int> calls{0};
  int saves = 0;
  bool faults = false;
};
using FaultingShaderServer = FaultingShader;

const std::string kAccessViolationText =
    "Fatal Exception: Access Violation\n\nThis plugin has hit a critical error.  Please save your "
    "scene and email Kelvasto tech support.\n";

// A fault in a per-sample call returns the slot's failure value; the user
// is told once for the instance, not once a sample, and the instance is
// left out of rendering from then on (its state may be half-updated),
// while its settings can still be saved. Another instance goes on.
TEST_F(Adapters, AFaultIsShownOncePerInstanceAndLeavesItOutOfRendering) {
  HostShaderHandler t = {};
  ASSERT_EQ(shader_handler_activate<FaultingShaderServer>(3, FakeHost::global, &t, nullptr), 0);
  const char *error = nullptr;
  HostInstance a = t.create(&error), b = t.create(&error);
  FaultingShader &fa = *static_cast<FaultingShader *>(a);
  FaultingShader &fb = *static_cast<FaultingShader *>(b);
  fa.faults = true;
  os_standin_reset();
  // The first sample faults and the other 99 are turned away before reaching the instance, hence
  // one box and a call count of 1.
  for (int sample = 0; sample < 100; ++sample) t.evaluate(a, nullptr);
  ASSERT_EQ(os_message_boxes().size(), 1u);
  EXPECT_EQ(os_message_boxes()[0].title, "Halcyra Error");
  EXPECT_EQ(os_message_boxes()[0].text, kAccessViolationText);
  EXPECT_EQ(fa.calls, 1);
  // The left-out instance answers with the failure text without being entered, so the count is
  // still 1 after new_time, init and cleanup.
  EXPECT_STREQ(t.new_time(a, 2, 0), kOperationFailedText);
  EXPECT_STREQ(t.init(a), kOperationFailedText);
  t.cleanup(a);
  EXPECT_EQ(fa.calls, 1);
  EXPECT_EQ(t.save(a, &save_state), nullptr);
  EXPECT_EQ(fa.saves, 1);
  // Flags still reaches the instance: 2 is its own answer, whereas the failure value would be 0.
  EXPECT_EQ(t.flags(a), 2u);

  for (int sample = 0; sample < 10; ++sample) t.evaluate(b, nullptr);
  EXPECT_EQ(fb.calls, 10);
  // A second instance gets its own single report: two more faulting samples add one box, for 2 in
  // total.
  fb.faults = true;
  t.evaluate(b, nullptr);
  t.evaluate(b, nullptr);
  EXPECT_EQ(os_message_boxes().size(), 2u);

  // A destroyed instance is forgotten: whatever comes to live at its
  // address renders again.
  t.destroy(a);
  t.destroy(b);
  // The allocator may hand out the address of a or b again. If the mark outlived destroy, these
  // samples would be turned away and the count would fall short of 5.
  HostInstance c = t.create(&error);
  for (int sample = 0; sample < 5; ++sample) t.evaluate(c, nullptr);
  EXPECT_EQ(static_cast<FaultingShader *>(c)->calls, 5);
  t.destroy(c);
  EXPECT_EQ(os_message_boxes().size(), 2u);
}

// Rendering threads that fault in the same instance at once: each call
// comes back, and the user is told once.
TEST_F(Adapters, FaultsOnManyThreadsAreCaughtAndShownOnce) {
  HostShaderHandler t = {};
  shader_handler_activate<FaultingShaderServer>(3, FakeHost::global, &t, nullptr);
  const char *error = nullptr;
  HostInstance a = t.create(&error), b = t.create(&error);
  // Set before any thread starts, since the field is not atomic.
  static_cast<FaultingShader *>(a)->faults = true;
  os_standin_reset();
  std::vector<std::thread> threads;
  for (int n = 0; n < 8; ++n)
    threads.emplace_back([&] {
      for (int sample = 0; sample < 2000; ++sample) {
        t.evaluate(a, nullptr);
        // Calls on the healthy instance alternate with faulting ones on the same thread, so a
        // thread left in a bad state by a fault would show in b's count.
        t.evaluate(b, nullptr);
      }
    });
  // The counts are read and the instances destroyed after this, so no thread may still be inside a
  // slot.
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(os_message_boxes().size(), 1u);
  // A thread may already be inside evaluate when another's fault marks the instance, but after its
  // own fault it is turned away. So each of the 8 threads gets in at most once, while b must see
  // all 16000 calls.
  EXPECT_LE(static_cast<FaultingShader *>(a)->calls, 8);
  EXPECT_EQ(static_cast<FaultingShader *>(b)->calls, 8 * 2000);
  t.destroy(a);
  t.destroy(b);
}

// Calls with no instance yet: each fault is shown, and the host gets the
// slot's failure value.
TEST_F(Adapters, AFaultInCreateOrInAnActivationIsShownEachTime) {
  HostDisplacementHandler d = {};
  displacement_handler_activate<TestDisplacementServer>(3, FakeHost::global, &d, nullptr);
  os_standin_reset();
  // Switched after activation, so the fault happens while create is making the instance.
  factory_mode() = FactoryMode::Faults;
  // With no instance to mark as reported, the second attempt shows a box again, giving 2.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const char *error = nullptr;
    EXPECT_EQ(d.create(&error, item), nullptr);
    EXPECT_STREQ(error, kOperationFailedText);
  }
  EXPECT_EQ(os_message_boxes().size(), 2u);
  // A table the host could not have given: the activation says so.
  void *unmapped = reinterpret_cast<void *>(uintptr_t(64));
  // Version 3 is accepted, so the result is about the table: filling slots at address 64 faults,
  // and that is caught and returned as a code.
  EXPECT_EQ(shader_handler_activate<TestShaderServer>(3, FakeHost::global, unmapped, nullptr),
            HOST_AFUNC_BAD_LOCAL);
  // Stops here if the count is wrong, because the next line reads the third box by index.
  ASSERT_EQ(os_message_boxes().size(), 3u);
  EXPECT_EQ(os_message_boxes()[2].text, kAccessViolationText);
}

}  // namespace
