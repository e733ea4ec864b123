// The access records of evaluate and process, and the progress monitor of
// the image filter's record.
#include "sdk/host_access.h"
#include "tests/sdk/abi_layout.h"

// Fixes the size, field offsets and field order of five records that carry samples, pixels, rows
// and motion. The fields of a record stay together under its size line, because the order test
// compares each one with the end of the field listed before it.
ABI_RECORD(HostDisplacementAccess, 48);
ABI_FIELD(HostDisplacementAccess, object_position, 0, 24);
ABI_FIELD(HostDisplacementAccess, source, 24, 24);

// The last pointer ends at byte 44; the two leading 8-byte fields round the size up to 48.
ABI_RECORD(HostPixelAccess, 48);
ABI_FIELD(HostPixelAccess, sx, 0, 8);
ABI_FIELD(HostPixelAccess, sy, 8, 8);
ABI_FIELD(HostPixelAccess, get_bytes, 16, 4);
ABI_FIELD(HostPixelAccess, get_floats, 20, 4);
ABI_FIELD(HostPixelAccess, set_rgba, 24, 4);
ABI_FIELD(HostPixelAccess, illuminate, 28, 4);
ABI_FIELD(HostPixelAccess, ray_trace, 32, 4);
ABI_FIELD(HostPixelAccess, ray_cast, 36, 4);
ABI_FIELD(HostPixelAccess, ray_shade, 40, 4);

ABI_RECORD(HostMonitor, 16);
ABI_FIELD(HostMonitor, data, 0, 4);
ABI_FIELD(HostMonitor, init, 4, 4);
ABI_FIELD(HostMonitor, step, 8, 4);
ABI_FIELD(HostMonitor, done, 12, 4);

ABI_RECORD(HostFilterAccess, 56);
ABI_FIELD(HostFilterAccess, width, 0, 4);
ABI_FIELD(HostFilterAccess, height, 4, 4);
ABI_FIELD(HostFilterAccess, frame, 8, 4);
// The field before ends at byte 12, so bytes 12 to 15 are padding that brings this one to a
// multiple of 8.
ABI_FIELD(HostFilterAccess, start, 16, 8);
ABI_FIELD(HostFilterAccess, end, 24, 8);
ABI_FIELD(HostFilterAccess, get_byte_row, 32, 4);
ABI_FIELD(HostFilterAccess, get_float_row, 36, 4);
ABI_FIELD(HostFilterAccess, set_rgb, 40, 4);
ABI_FIELD(HostFilterAccess, set_alpha, 44, 4);
ABI_FIELD(HostFilterAccess, monitor, 48, 4);

ABI_RECORD(HostItemMotionAccess, 24);
ABI_FIELD(HostItemMotionAccess, item, 0, 4);
ABI_FIELD(HostItemMotionAccess, frame, 4, 4);
ABI_FIELD(HostItemMotionAccess, time, 8, 8);
ABI_FIELD(HostItemMotionAccess, get_param, 16, 4);
ABI_FIELD(HostItemMotionAccess, set_param, 20, 4);
