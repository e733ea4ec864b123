// Host item ids as the item data of a choice entry, and back. The host's
// ids are 32-bit values, so the round trip keeps every one.
#pragma once

#include <cstdint>

#include "sdk/host_services.h"

inline int32_t item_id_data(HostItemID id) {
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(id)));
}
inline HostItemID item_data_id(int32_t data) {
  return reinterpret_cast<HostItemID>(static_cast<uintptr_t>(static_cast<uint32_t>(data)));
}
