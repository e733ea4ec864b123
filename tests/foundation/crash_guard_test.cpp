/*
 * Raises real faults under the crash guard and checks the codes it returns, the text it builds and
 * the message boxes it shows. The fixture fills a fake host and activates the displacement
 * handler; its tests then plant a fault in the options action and open the panel through
 * interface_activate. The other tests call the formatter and the guard directly, without a host.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.h"
#include "foundation/crash_guard.h"
#include "foundation/server_adapters.h"
#include "test_instances.h"
#include "tests/foundation/deliberate_faults.h"

namespace {

const std::string kTrailer =
    "\nThis plugin has hit a critical error.  Please save your scene and email "
    "Kelvasto tech support.\n";

TEST(CrashGuard, MessagesNameTheKindOfEachCode) {
  const struct {
    uint32_t code;
    const char *kind;
  } cases[] = {
      {0xC0000005u, "Access Violation"},     {0x80000002u, "Datatype Misalignment"},
      {0x80000004u, "Single-step"},          {0xC000001Du, "Illegal Instruction"},
      {0xC000008Eu, "Float Divide By Zero"}, {0xC0000094u, "Integer Divide By Zero"},
      {0xC0000096u, "Private Instruction"},  {0xC00000FDu, "Stack Overflow"},
      {0xE06D7363u, "Unknown: e06d7363"},    {0x1u, "Unknown: 1"},
  };
  for (const auto &c : cases) {
    char buffer[256];
    ASSERT_TRUE(format_crash_message(c.code, buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), "Fatal Exception: " + std::string(c.kind) + "\n" + kTrailer);
  }
  // The first line alone takes 34 characters with its newline, and the trailer comes on top, so 40
  // bytes cannot hold the text.
  char small[40];
  EXPECT_FALSE(format_crash_message(0xC0000005u, small, sizeof small));  // refused, not cut
  EXPECT_STREQ(small, "");
}

using deliberate_faults::divide_by_zero;
using deliberate_faults::write_through_null;

class GuardedOptions : public ::testing::Test {
 protected:
  // The host member is constructed before SetUp runs, so FakeHost::global already has a current
  // host to answer from.
  void SetUp() override {
    InstanceLog::reset();
    host.items = {{HOST_ITEM_OBJECT, "Grid"}, {HOST_ITEM_CAMERA, "Camera"}};
    HostDisplacementHandler table = {};
    displacement_handler_activate<TestDisplacementServer>(3, FakeHost::global, &table, nullptr);
  }
  FakeHost host;
  TestDisplacement instance{HOST_ITEM_NONE};
};

TEST_F(GuardedOptions, AFaultInOptionsIsShownAndTheHostGoesOn) {
  const struct {
    const char *what;
    void (*fault)();
    // Both C++ exceptions expect the same kind, because the text follows from the code and not
    // from the type thrown.
    std::string kind;
  } cases[] = {
      {"null dereference", write_through_null, "Access Violation"},
      {"integer division by zero", divide_by_zero, "Integer Divide By Zero"},
      {"thrown exception", [] { throw std::runtime_error("panel"); }, "Unknown: e06d7363"},
      {"failed allocation", [] { throw std::bad_alloc(); }, "Unknown: e06d7363"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the boxes of earlier cases would add up and the count of 1 would fail from the
    // second case on.
    os_standin_reset();
    InstanceLog::options_action() = c.fault;
    EXPECT_EQ(interface_activate<DisplacementInstance>(1, FakeHost::global, &instance, nullptr), 0);
    ASSERT_EQ(os_message_boxes().size(), 1u);
    EXPECT_EQ(os_message_boxes()[0].title, "Halcyra Error");
    EXPECT_EQ(os_message_boxes()[0].text, "Fatal Exception: " + c.kind + "\n" + kTrailer);
    // The low four bits hold the button set; icon flags sit higher and are left open.
    EXPECT_EQ(os_message_boxes()[0].type & 0xF, MB_OK);
    // The item-name list does not outlive the faulted panel.
    EXPECT_EQ(scene_item_names.count(), 0);
  }
  // The host goes on: the next panel opens and closes normally.
  os_standin_reset();
  // -1 cannot be a real count, so an action that never ran would fail the check for the fixture's
  // two items.
  int names = -1;
  InstanceLog::options_action() = [&] { names = scene_item_names.count(); };
  EXPECT_EQ(interface_activate<DisplacementInstance>(1, FakeHost::global, &instance, nullptr), 0);
  EXPECT_EQ(names, 2);
  EXPECT_TRUE(os_message_boxes().empty());
}

TEST_F(GuardedOptions, NestedGuardsReportToTheInnermost) {
  // The inner guard hands the code back to the action, which then returns normally, so the outer
  // guard has nothing to show.
  InstanceLog::options_action() = [] {
    uint32_t inner = run_under_crash_guard([](void *) { write_through_null(); }, nullptr);
    EXPECT_EQ(inner, 0xC0000005u);
  };
  EXPECT_EQ(interface_activate<DisplacementInstance>(1, FakeHost::global, &instance, nullptr), 0);
  EXPECT_EQ(os_message_boxes().size(), 1u);  // the inner fault only
}

// Rendering threads each run guarded calls at once: every thread's fault
// comes back to its own call, a stack overflow included (each thread has
// its own room to handle it), and a clean call returns 0.
TEST(CrashGuard, EachThreadCatchesItsOwnFaults) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int n = 0; n < 8; ++n)
    threads.emplace_back([&wrong, n] {
      for (int call = 0; call < 500; ++call) {
        // Each thread faults on every third call, shifted by n: thread 0 on calls 0, 3, 6 and
        // thread 1 on 2, 5, 8, which mixes faulting and plain calls across threads.
        const bool faults = (call + n) % 3 == 0;
        const uint32_t code = run_guarded(
            faults ? [](void *) { write_through_null(); } : [](void *) {}, nullptr);
        if (code != (faults ? 0xC0000005u : 0u)) ++wrong;
      }
      // Any non-zero code passes here. The division that follows shows that the thread can still
      // catch a fault after its stack ran out.
      if (run_guarded([](void *) { deliberate_faults::overflow_stack(0); }, nullptr) == 0) ++wrong;
      if (run_guarded([](void *) { divide_by_zero(); }, nullptr) != 0xC0000094u) ++wrong;
    });
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
