// The handler tables of the five classes (with the version-1 displacement
// and item-motion tables) and the generic activation's local record.
#include "sdk/host_handlers.h"
#include "tests/sdk/abi_layout.h"

// Fixes the tables of callbacks that a server fills in for the host, and the two-entry scene
// record. The slots are 4 bytes wide with no gaps, so a slot's offset is its index times four and
// a swapped pair of callbacks shows up as wrong offsets. The tables share the opening run from
// create to save, then differ by class. Where pointers take 8 bytes, the order test accepts a slot
// of twice the listed size.
ABI_RECORD(HostDisplacementHandler, 44);
ABI_FIELD(HostDisplacementHandler, create, 0, 4);
ABI_FIELD(HostDisplacementHandler, destroy, 4, 4);
ABI_FIELD(HostDisplacementHandler, copy, 8, 4);
ABI_FIELD(HostDisplacementHandler, load, 12, 4);
ABI_FIELD(HostDisplacementHandler, save, 16, 4);
ABI_FIELD(HostDisplacementHandler, new_time, 20, 4);
ABI_FIELD(HostDisplacementHandler, evaluate, 24, 4);
ABI_FIELD(HostDisplacementHandler, flags, 28, 4);
ABI_FIELD(HostDisplacementHandler, describe, 32, 4);
ABI_FIELD(HostDisplacementHandler, use_items, 36, 4);
ABI_FIELD(HostDisplacementHandler, change_id, 40, 4);

// The first eight slots of the longer table at the same offsets, 8 x 4 = 32 bytes. The longer
// table adds its three slots at the end, so the shared part keeps its place.
ABI_RECORD(HostDisplacementHandlerV1, 32);
ABI_FIELD(HostDisplacementHandlerV1, create, 0, 4);
ABI_FIELD(HostDisplacementHandlerV1, destroy, 4, 4);
ABI_FIELD(HostDisplacementHandlerV1, copy, 8, 4);
ABI_FIELD(HostDisplacementHandlerV1, load, 12, 4);
ABI_FIELD(HostDisplacementHandlerV1, save, 16, 4);
ABI_FIELD(HostDisplacementHandlerV1, new_time, 20, 4);
ABI_FIELD(HostDisplacementHandlerV1, evaluate, 24, 4);
ABI_FIELD(HostDisplacementHandlerV1, flags, 28, 4);

// Here init and cleanup come before new_time, so new_time sits at 28 and not at 20 as in the
// displacement table.
ABI_RECORD(HostShaderHandler, 52);
ABI_FIELD(HostShaderHandler, create, 0, 4);
ABI_FIELD(HostShaderHandler, destroy, 4, 4);
ABI_FIELD(HostShaderHandler, copy, 8, 4);
ABI_FIELD(HostShaderHandler, load, 12, 4);
ABI_FIELD(HostShaderHandler, save, 16, 4);
ABI_FIELD(HostShaderHandler, init, 20, 4);
ABI_FIELD(HostShaderHandler, cleanup, 24, 4);
ABI_FIELD(HostShaderHandler, new_time, 28, 4);
ABI_FIELD(HostShaderHandler, evaluate, 32, 4);
ABI_FIELD(HostShaderHandler, flags, 36, 4);
ABI_FIELD(HostShaderHandler, describe, 40, 4);
ABI_FIELD(HostShaderHandler, use_items, 44, 4);
ABI_FIELD(HostShaderHandler, change_id, 48, 4);

// Matches the shader table slot for slot, with process at 32 where that one has evaluate.
ABI_RECORD(HostPixelFilterHandler, 52);
ABI_FIELD(HostPixelFilterHandler, create, 0, 4);
ABI_FIELD(HostPixelFilterHandler, destroy, 4, 4);
ABI_FIELD(HostPixelFilterHandler, copy, 8, 4);
ABI_FIELD(HostPixelFilterHandler, load, 12, 4);
ABI_FIELD(HostPixelFilterHandler, save, 16, 4);
ABI_FIELD(HostPixelFilterHandler, init, 20, 4);
ABI_FIELD(HostPixelFilterHandler, cleanup, 24, 4);
ABI_FIELD(HostPixelFilterHandler, new_time, 28, 4);
ABI_FIELD(HostPixelFilterHandler, process, 32, 4);
ABI_FIELD(HostPixelFilterHandler, flags, 36, 4);
ABI_FIELD(HostPixelFilterHandler, describe, 40, 4);
ABI_FIELD(HostPixelFilterHandler, use_items, 44, 4);
ABI_FIELD(HostPixelFilterHandler, change_id, 48, 4);

// With no init, cleanup or new_time, process follows save directly at 20.
ABI_RECORD(HostImageFilterHandler, 40);
ABI_FIELD(HostImageFilterHandler, create, 0, 4);
ABI_FIELD(HostImageFilterHandler, destroy, 4, 4);
ABI_FIELD(HostImageFilterHandler, copy, 8, 4);
ABI_FIELD(HostImageFilterHandler, load, 12, 4);
ABI_FIELD(HostImageFilterHandler, save, 16, 4);
ABI_FIELD(HostImageFilterHandler, process, 20, 4);
ABI_FIELD(HostImageFilterHandler, flags, 24, 4);
ABI_FIELD(HostImageFilterHandler, describe, 28, 4);
ABI_FIELD(HostImageFilterHandler, use_items, 32, 4);
ABI_FIELD(HostImageFilterHandler, change_id, 36, 4);

// There is no flags slot: describe comes straight after evaluate, at 24.
ABI_RECORD(HostItemMotionHandler, 36);
ABI_FIELD(HostItemMotionHandler, create, 0, 4);
ABI_FIELD(HostItemMotionHandler, destroy, 4, 4);
ABI_FIELD(HostItemMotionHandler, copy, 8, 4);
ABI_FIELD(HostItemMotionHandler, load, 12, 4);
ABI_FIELD(HostItemMotionHandler, save, 16, 4);
ABI_FIELD(HostItemMotionHandler, evaluate, 20, 4);
ABI_FIELD(HostItemMotionHandler, describe, 24, 4);
ABI_FIELD(HostItemMotionHandler, use_items, 28, 4);
ABI_FIELD(HostItemMotionHandler, change_id, 32, 4);

// The first six slots of the table above, 6 x 4 = 24 bytes; describe, use_items and change_id are
// absent.
ABI_RECORD(HostItemMotionHandlerV1, 24);
ABI_FIELD(HostItemMotionHandlerV1, create, 0, 4);
ABI_FIELD(HostItemMotionHandlerV1, destroy, 4, 4);
ABI_FIELD(HostItemMotionHandlerV1, copy, 8, 4);
ABI_FIELD(HostItemMotionHandlerV1, load, 12, 4);
ABI_FIELD(HostItemMotionHandlerV1, save, 16, 4);
ABI_FIELD(HostItemMotionHandlerV1, evaluate, 20, 4);

ABI_RECORD(HostLayoutGeneric, 8);
ABI_FIELD(HostLayoutGeneric, save_scene, 0, 4);
ABI_FIELD(HostLayoutGeneric, load_scene, 4, 4);
