// Test instance classes of the five bases: each operation is logged, can be
// made to throw, and the settings are one number that copy and load move.
#pragma once

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/instance_bases.h"
#include "tests/foundation/deliberate_faults.h"

// The state sits in function-local statics of inline functions, so every source file that includes
// this header shares one log. It outlives a single test, and entries or a throw setting carry over
// until reset() is called.
struct InstanceLog {
  static std::vector<std::string> &calls() {
    static std::vector<std::string> log;
    return log;
  }
  // The operation that throws, if any.
  static std::string &throw_in() {
    // Compared with the whole logged text, so a frame change has to be named with its number, as
    // in "new_time 3". Empty matches none of the operations.
    static std::string name;
    return name;
  }
  // What options does.
  static std::function<void()> &options_action() {
    static std::function<void()> action;
    return action;
  }
  static void call(const std::string &operation) {
    // Logged before the throw, so an operation that fails still appears in the log.
    calls().push_back(operation);
    if (throw_in() == operation) throw std::runtime_error(operation);
  }
  // Leaves factory_mode() as it is; a test that changes the mode has to set it back itself.
  static void reset() {
    calls().clear();
    throw_in().clear();
    options_action() = nullptr;
  }
};

inline const HostItemID *test_item_list() {
  // One item followed by HOST_ITEM_NONE as the end mark. The array is static because callers keep
  // only a pointer to it.
  static const HostItemID ids[] = {reinterpret_cast<HostItemID>(uintptr_t(7)), HOST_ITEM_NONE};
  return ids;
}

// How allocating a test instance behaves, as the host's create sees it.
enum class FactoryMode { Make, OutOfMemory, Throws, Faults };
// Returned by reference so that a test can assign the mode, which then holds for all test classes
// until it is assigned again.
inline FactoryMode &factory_mode() {
  static FactoryMode mode = FactoryMode::Make;
  return mode;
}
// Runs before the constructor. When it throws, no object exists, so no "destroy" is logged either.
inline void *allocate_test_instance(std::size_t size) {
  switch (factory_mode()) {
    case FactoryMode::OutOfMemory:
      throw std::bad_alloc();
    case FactoryMode::Throws:
      throw std::logic_error("factory");
    case FactoryMode::Faults:
      // Should this call return, the switch is left and memory is allocated as in Make.
      deliberate_faults::write_through_null();
      break;
    default:
      break;
  }
  // The global operator, to match the ::operator delete in the class macro.
  return ::operator new(size);
}

// Its operator new sends each `new` of a test class through factory_mode(). The destructor writes
// to the log directly and not through call(), since an exception leaving a destructor would end
// the program. copy and load change value only after call() has returned, so a throw leaves the
// old number in place. Loading sets 99 without reading the state, which tells a loaded instance
// from a fresh one at 0. The source given to copy must be of the same class, as the cast is
// unchecked.
#define TEST_INSTANCE_COMMON(Class, Base)                                              \
  static void *operator new(std::size_t size) { return allocate_test_instance(size); } \
  static void operator delete(void *p) { ::operator delete(p); }                       \
  ~Class() override { InstanceLog::calls().push_back("destroy"); }                     \
  void copy(const Base &source) override {                                             \
    InstanceLog::call("copy");                                                         \
    value = static_cast<const Class &>(source).value;                                  \
  }                                                                                    \
  void save(const SaveState &) override { InstanceLog::call("save"); }                 \
  void load(const LoadState &) override {                                              \
    InstanceLog::call("load");                                                         \
    value = 99;                                                                        \
  }                                                                                    \
  const char *describe() override {                                                    \
    InstanceLog::call("describe");                                                     \
    return #Class;                                                                     \
  }                                                                                    \
  void options() override {                                                            \
    InstanceLog::call("options");                                                      \
    if (InstanceLog::options_action()) InstanceLog::options_action()();                \
  }                                                                                    \
  int value = 0;

// Kept apart from the common part because every function here is marked override: a class can take
// the macro only if its base declares these functions virtual.
#define TEST_INSTANCE_ITEMS                \
  const HostItemID *use_items() override { \
    InstanceLog::call("use_items");        \
    return test_item_list();               \
  }                                        \
  void change_id(const HostItemID *) override { InstanceLog::call("change_id"); }

// The frame goes into the logged text, so a test can check which frame arrived; the time is
// ignored. The fixed 5 from flags lets a caller check that the result was passed on.
#define TEST_INSTANCE_RENDER                                \
  void init() override { InstanceLog::call("init"); }       \
  void cleanup() override { InstanceLog::call("cleanup"); } \
  void new_time(int frame, double) override {               \
    InstanceLog::call("new_time " + std::to_string(frame)); \
  }                                                         \
  int flags() override {                                    \
    InstanceLog::call("flags");                             \
    return 5;                                               \
  }

// Spells out new_time and flags by hand, since the render macro would bring init and cleanup along
// with them.
class TestDisplacement : public DisplacementInstance {
 public:
  // This base takes the item, as does the one for item motion; the other three test classes accept
  // the argument and drop it.
  explicit TestDisplacement(HostItemID item) : DisplacementInstance(item) {}
  TEST_INSTANCE_COMMON(TestDisplacement, DisplacementInstance)
  TEST_INSTANCE_ITEMS
  void new_time(int frame, double) override {
    InstanceLog::call("new_time " + std::to_string(frame));
  }
  int flags() override {
    InstanceLog::call("flags");
    return 5;
  }
  void evaluate(HostDisplacementAccess *) override { InstanceLog::call("evaluate"); }
};

class TestShader : public ShaderInstance {
 public:
  explicit TestShader(HostItemID) {}
  TEST_INSTANCE_COMMON(TestShader, ShaderInstance)
  TEST_INSTANCE_ITEMS
  TEST_INSTANCE_RENDER
  void evaluate(HostShaderAccess *) override { InstanceLog::call("evaluate"); }
};

// Takes the render macro but not the one for items, so use_items and change_id never appear in its
// log.
class TestPixelFilter : public PixelFilterInstance {
 public:
  explicit TestPixelFilter(HostItemID) {}
  TEST_INSTANCE_COMMON(TestPixelFilter, PixelFilterInstance)
  TEST_INSTANCE_RENDER
  void process(const HostPixelAccess *) override { InstanceLog::call("process"); }
};

// Of the render functions it has only flags, so a log of this class shows no init, cleanup or
// new_time.
class TestImageFilter : public ImageFilterInstance {
 public:
  explicit TestImageFilter(HostItemID) {}
  TEST_INSTANCE_COMMON(TestImageFilter, ImageFilterInstance)
  int flags() override {
    InstanceLog::call("flags");
    return 5;
  }
  void process(const HostFilterAccess *) override { InstanceLog::call("process"); }
};

class TestItemMotion : public ItemMotionInstance {
 public:
  explicit TestItemMotion(HostItemID item) : ItemMotionInstance(item) {}
  TEST_INSTANCE_COMMON(TestItemMotion, ItemMotionInstance)
  TEST_INSTANCE_ITEMS
  void evaluate(const HostItemMotionAccess *) override { InstanceLog::call("evaluate"); }
};

// The test servers' instance classes, as the handler activations take them.
using TestDisplacementServer = TestDisplacement;
using TestShaderServer = TestShader;
using TestPixelFilterServer = TestPixelFilter;
using TestImageFilterServer = TestImageFilter;
using TestItemMotionServer = TestItemMotion;
