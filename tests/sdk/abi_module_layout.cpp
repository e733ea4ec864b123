// The module record, the server records and the save and load states.
#include "sdk/host_module.h"
#include "sdk/host_states.h"
#include "tests/sdk/abi_layout.h"

// Fixes the records that tie a module to its host, from the descriptor and its server list to the
// states used for loading and saving. All are gapless runs of 4-byte fields.
ABI_RECORD(HostModuleDescriptor, 24);
ABI_FIELD(HostModuleDescriptor, sync_word, 0, 4);
ABI_FIELD(HostModuleDescriptor, version, 4, 4);
ABI_FIELD(HostModuleDescriptor, machine, 8, 4);
ABI_FIELD(HostModuleDescriptor, startup, 12, 4);
ABI_FIELD(HostModuleDescriptor, shutdown, 16, 4);
ABI_FIELD(HostModuleDescriptor, servers, 20, 4);

ABI_RECORD(HostServerRecord, 12);
ABI_FIELD(HostServerRecord, class_name, 0, 4);
ABI_FIELD(HostServerRecord, server_name, 4, 4);
ABI_FIELD(HostServerRecord, activate, 8, 4);

// Has the same shape as the save state, with read at offset 8 in place of write.
ABI_RECORD(LoadState, 12);
ABI_FIELD(LoadState, mode, 0, 4);
ABI_FIELD(LoadState, data, 4, 4);
ABI_FIELD(LoadState, read, 8, 4);

ABI_RECORD(SaveState, 12);
ABI_FIELD(SaveState, mode, 0, 4);
ABI_FIELD(SaveState, data, 4, 4);
ABI_FIELD(SaveState, write, 8, 4);
