// The shader access record: one surface sample.
#include "sdk/host_access.h"
#include "tests/sdk/abi_layout.h"

// Fixes the record for one surface sample, which is 400 bytes with no padding. It runs from
// position and ray data to the surface values and ends with four 4-byte entries at 384 to 400.
ABI_RECORD(HostShaderAccess, 400);
ABI_FIELD(HostShaderAccess, screen_x, 0, 4);
ABI_FIELD(HostShaderAccess, screen_y, 4, 4);
ABI_FIELD(HostShaderAccess, object_position, 8, 24);
ABI_FIELD(HostShaderAccess, world_position, 32, 24);
ABI_FIELD(HostShaderAccess, geometric_normal, 56, 24);
ABI_FIELD(HostShaderAccess, footprint, 80, 8);
ABI_FIELD(HostShaderAccess, ray_source, 88, 24);
ABI_FIELD(HostShaderAccess, ray_length, 112, 8);
ABI_FIELD(HostShaderAccess, cosine, 120, 8);
// 72 bytes hold nine 8-byte elements, 128 to 200.
ABI_FIELD(HostShaderAccess, object_transform, 128, 72);
ABI_FIELD(HostShaderAccess, world_transform, 200, 72);
// This and the next field take 4 bytes each, so together they keep the normal at 280 on a multiple
// of 8.
ABI_FIELD(HostShaderAccess, object, 272, 4);
ABI_FIELD(HostShaderAccess, polygon, 276, 4);
ABI_FIELD(HostShaderAccess, normal, 280, 24);
// Three 8-byte components, 304 to 328.
ABI_FIELD(HostShaderAccess, color, 304, 24);
ABI_FIELD(HostShaderAccess, luminous, 328, 8);
ABI_FIELD(HostShaderAccess, diffuse, 336, 8);
ABI_FIELD(HostShaderAccess, specular, 344, 8);
ABI_FIELD(HostShaderAccess, mirror, 352, 8);
ABI_FIELD(HostShaderAccess, transparency, 360, 8);
ABI_FIELD(HostShaderAccess, eta, 368, 8);
ABI_FIELD(HostShaderAccess, roughness, 376, 8);
ABI_FIELD(HostShaderAccess, illuminate, 384, 4);
ABI_FIELD(HostShaderAccess, ray_trace, 388, 4);
ABI_FIELD(HostShaderAccess, ray_cast, 392, 4);
ABI_FIELD(HostShaderAccess, ray_shade, 396, 4);
