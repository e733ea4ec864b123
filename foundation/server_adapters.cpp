#include "foundation/server_adapters.h"

const char kNewFailedText[] = "Not enough memory for new().";
const char kNewImageFilterFailedText[] = "Not enough memory for newImageFilter().";
const char kOperationFailedText[] = "A Halcyra plug-in could not complete the operation.";

namespace server_adapters {

namespace {

// Room for the faulted instances alive at one time; a fault of an instance
// beyond it is caught and returns the slot's failure value, but is neither
// shown nor keeps the instance out of rendering.
const int kFaultedSlots = 64;
std::atomic<HostInstance> faulted_instances[kFaultedSlots];
// Guards changes to the table (faults only, never the rendering calls).
std::atomic_flag table_lock = ATOMIC_FLAG_INIT;

void lock_table() {
  while (table_lock.test_and_set(std::memory_order_acquire)) {
  }
}
void unlock_table() { table_lock.clear(std::memory_order_release); }

}  // namespace

std::atomic<int> faulted_instance_count{0};

bool is_faulted_slow(HostInstance instance) {
  if (!instance) return false;
  for (const std::atomic<HostInstance> &slot : faulted_instances)
    if (slot.load(std::memory_order_acquire) == instance) return true;
  return false;
}

void note_failure(HostInstance instance, uint32_t code) {
  if (code == kCppExceptionCode) return;
  if (!instance) {
    show_crash_message(code);
    return;
  }
  bool first = false;
  lock_table();
  if (!is_faulted_slow(instance)) {
    for (std::atomic<HostInstance> &slot : faulted_instances) {
      if (slot.load(std::memory_order_relaxed) == nullptr) {
        slot.store(instance, std::memory_order_release);
        faulted_instance_count.fetch_add(1, std::memory_order_relaxed);
        first = true;
        break;
      }
    }
  }
  unlock_table();
  // Outside the lock: the box waits for the user.
  if (first) show_crash_message(code);
}

void forget_instance(HostInstance instance) {
  if (faulted_instance_count.load(std::memory_order_relaxed) == 0) return;
  lock_table();
  for (std::atomic<HostInstance> &slot : faulted_instances) {
    if (slot.load(std::memory_order_relaxed) == instance) {
      slot.store(nullptr, std::memory_order_release);
      faulted_instance_count.fetch_sub(1, std::memory_order_relaxed);
    }
  }
  unlock_table();
}

}  // namespace server_adapters
