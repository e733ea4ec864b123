// The global services' records: messages, item, light, camera, object and
// scene information, and the image list. ("File Request" and "Directory
// Info" are functions, not records.)
#include "sdk/host_image_list.h"
#include "sdk/host_scene_services.h"
#include "sdk/host_services.h"
#include "tests/sdk/abi_layout.h"

// Fixes the layouts of the records that the global services return, one block for each record.
// Most are plain runs of 4-byte fields, so a size is the field count times four: three fields make
// the 12 bytes here. The scene record also mixes in 8-byte fields and has gaps. Each line becomes
// a variable named after its line number outside 32-bit Windows, so two entries cannot share a
// source line.
ABI_RECORD(HostMessageFuncs, 12);
ABI_FIELD(HostMessageFuncs, info, 0, 4);
ABI_FIELD(HostMessageFuncs, error, 4, 4);
ABI_FIELD(HostMessageFuncs, warning, 8, 4);

// Thirteen 4-byte fields make 52. A field inserted in the middle would shift the offsets of all
// those after it.
ABI_RECORD(HostItemInfo, 52);
ABI_FIELD(HostItemInfo, first, 0, 4);
ABI_FIELD(HostItemInfo, next, 4, 4);
ABI_FIELD(HostItemInfo, first_child, 8, 4);
ABI_FIELD(HostItemInfo, next_child, 12, 4);
ABI_FIELD(HostItemInfo, parent, 16, 4);
ABI_FIELD(HostItemInfo, target, 20, 4);
ABI_FIELD(HostItemInfo, goal, 24, 4);
ABI_FIELD(HostItemInfo, type, 28, 4);
ABI_FIELD(HostItemInfo, name, 32, 4);
ABI_FIELD(HostItemInfo, param, 36, 4);
ABI_FIELD(HostItemInfo, limits, 40, 4);
ABI_FIELD(HostItemInfo, get_tag, 44, 4);
ABI_FIELD(HostItemInfo, set_tag, 48, 4);

ABI_RECORD(HostLightInfo, 28);
ABI_FIELD(HostLightInfo, ambient, 0, 4);
ABI_FIELD(HostLightInfo, type, 4, 4);
ABI_FIELD(HostLightInfo, color, 8, 4);
ABI_FIELD(HostLightInfo, shadow_type, 12, 4);
ABI_FIELD(HostLightInfo, cone_angles, 16, 4);
ABI_FIELD(HostLightInfo, flags, 20, 4);
ABI_FIELD(HostLightInfo, range, 24, 4);

ABI_RECORD(HostCameraInfo, 24);
ABI_FIELD(HostCameraInfo, zoom_factor, 0, 4);
ABI_FIELD(HostCameraInfo, focal_length, 4, 4);
ABI_FIELD(HostCameraInfo, focal_distance, 8, 4);
ABI_FIELD(HostCameraInfo, f_stop, 12, 4);
ABI_FIELD(HostCameraInfo, blur_length, 16, 4);
ABI_FIELD(HostCameraInfo, fov_angles, 20, 4);

ABI_RECORD(HostObjectInfo, 20);
ABI_FIELD(HostObjectInfo, filename, 0, 4);
ABI_FIELD(HostObjectInfo, num_points, 4, 4);
ABI_FIELD(HostObjectInfo, num_polygons, 8, 4);
ABI_FIELD(HostObjectInfo, shadow_options, 12, 4);
ABI_FIELD(HostObjectInfo, dissolve, 16, 4);

ABI_RECORD(HostSceneInfo, 96);
ABI_FIELD(HostSceneInfo, name, 0, 4);
ABI_FIELD(HostSceneInfo, filename, 4, 4);
ABI_FIELD(HostSceneInfo, num_points, 8, 4);
ABI_FIELD(HostSceneInfo, num_polygons, 12, 4);
ABI_FIELD(HostSceneInfo, render_type, 16, 4);
ABI_FIELD(HostSceneInfo, render_options, 20, 4);
ABI_FIELD(HostSceneInfo, frame_start, 24, 4);
ABI_FIELD(HostSceneInfo, frame_end, 28, 4);
ABI_FIELD(HostSceneInfo, frame_step, 32, 4);
// Bytes 36 to 39 are padding, since the field before ends at 36 and this 8-byte one needs a
// multiple of 8.
ABI_FIELD(HostSceneInfo, frames_per_second, 40, 8);
ABI_FIELD(HostSceneInfo, frame_width, 48, 4);
ABI_FIELD(HostSceneInfo, frame_height, 52, 4);
// No gap is needed here: the frame height ends at 56, already a multiple of 8.
ABI_FIELD(HostSceneInfo, pixel_aspect, 56, 8);
ABI_FIELD(HostSceneInfo, min_samples_per_pixel, 64, 4);
ABI_FIELD(HostSceneInfo, max_samples_per_pixel, 68, 4);
// Sixteen bytes divide by 8, so where the local size does too, the order test checks only the
// position and not the size.
ABI_FIELD(HostSceneInfo, limited_region, 72, 16);
// Ends at 92; the record is rounded up to 96 to keep its 8-byte fields aligned in an array.
ABI_FIELD(HostSceneInfo, recursion_depth, 88, 4);

ABI_RECORD(HostImageList, 52);
ABI_FIELD(HostImageList, first, 0, 4);
ABI_FIELD(HostImageList, next, 4, 4);
ABI_FIELD(HostImageList, load, 8, 4);
ABI_FIELD(HostImageList, name, 12, 4);
ABI_FIELD(HostImageList, filename, 16, 4);
ABI_FIELD(HostImageList, is_color, 20, 4);
ABI_FIELD(HostImageList, need_aa, 24, 4);
ABI_FIELD(HostImageList, size, 28, 4);
ABI_FIELD(HostImageList, luma, 32, 4);
ABI_FIELD(HostImageList, rgb, 36, 4);
ABI_FIELD(HostImageList, luma_spot, 40, 4);
ABI_FIELD(HostImageList, rgb_spot, 44, 4);
ABI_FIELD(HostImageList, clear, 48, 4);
