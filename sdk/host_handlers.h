/* The callback tables that a handler activation fills, one per plug-in
 * class. The host allocates the table for the interface version it asks
 * for: a table of an older version ends where the version's last slot ends,
 * so an activation writes no slot beyond the count of its version. */
#pragma once

#include "sdk/host_services.h"
#include "sdk/host_states.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An instance as the host holds it between create and destroy. */
typedef void *HostInstance;

/* The access records of evaluate and process. Their fields are declared
 * with the code that reads them (host_access.h). */
typedef struct HostDisplacementAccess HostDisplacementAccess;
typedef struct HostShaderAccess HostShaderAccess;
typedef struct HostPixelAccess HostPixelAccess;
typedef struct HostFilterAccess HostFilterAccess;
typedef struct HostItemMotionAccess HostItemMotionAccess;

/* Shared signatures. A returned text is an error for the host to show;
 * none means success. */
/* Create of shader, filter and version-1 displacement and item-motion
 * tables: no item. */
typedef HostInstance (*HostCreateFunc)(const char **error);
/* Create of displacement and item-motion tables from version 2 on: the
 * displaced object or the moved item. */
typedef HostInstance (*HostItemCreateFunc)(const char **error, HostItemID item);
typedef void (*HostDestroyFunc)(HostInstance instance);
typedef const char *(*HostCopyFunc)(HostInstance from, HostInstance to);
/* Copy of displacement and item-motion tables from version 2 on: the item
 * of the instance copied into comes along. */
typedef const char *(*HostItemCopyFunc)(HostInstance from, HostInstance to, HostItemID item);
typedef const char *(*HostLoadFunc)(HostInstance instance, const LoadState *state);
typedef const char *(*HostSaveFunc)(HostInstance instance, const SaveState *state);
typedef const char *(*HostInitFunc)(HostInstance instance);
typedef void (*HostCleanupFunc)(HostInstance instance);
typedef const char *(*HostNewTimeFunc)(HostInstance instance, int frame, double time);
/* The displacement's new time has a second argument, the object, that the
 * module does not use. */
typedef const char *(*HostDisplacementNewTimeFunc)(HostInstance instance, HostItemID object,
                                                   int frame, double time);
typedef unsigned int (*HostFlagsFunc)(HostInstance instance);
typedef const char *(*HostDescribeFunc)(HostInstance instance);
/* A list of item ids ended by none. */
typedef const HostItemID *(*HostUseItemsFunc)(HostInstance instance);
/* Pairs of (old id, new id), ended by none. */
typedef void (*HostChangeIdFunc)(HostInstance instance, const HostItemID *id_pairs);

typedef void (*HostDisplacementEvaluateFunc)(HostInstance instance, HostDisplacementAccess *access);
typedef void (*HostShaderEvaluateFunc)(HostInstance instance, HostShaderAccess *access);
typedef void (*HostPixelProcessFunc)(HostInstance instance, const HostPixelAccess *access);
typedef void (*HostImageProcessFunc)(HostInstance instance, const HostFilterAccess *access);
typedef void (*HostItemMotionEvaluateFunc)(HostInstance instance,
                                           const HostItemMotionAccess *access);

/* "DisplacementHandler", versions 1 to 3: the version-1 table (8 slots)
 * and the table of versions 2 and 3 (describe from 2, the item slots from
 * 3). Version 4 is a later host's record of another shape. */
typedef struct HostDisplacementHandlerV1 {
  HostCreateFunc create;                 /* 0 */
  HostDestroyFunc destroy;               /* 1 */
  HostCopyFunc copy;                     /* 2 */
  HostLoadFunc load;                     /* 3 */
  HostSaveFunc save;                     /* 4 */
  HostDisplacementNewTimeFunc new_time;  /* 5 */
  HostDisplacementEvaluateFunc evaluate; /* 6 */
  HostFlagsFunc flags;                   /* 7 */
} HostDisplacementHandlerV1;

typedef struct HostDisplacementHandler {
  HostItemCreateFunc create;             /* 0 */
  HostDestroyFunc destroy;               /* 1 */
  HostItemCopyFunc copy;                 /* 2 */
  HostLoadFunc load;                     /* 3 */
  HostSaveFunc save;                     /* 4 */
  HostDisplacementNewTimeFunc new_time;  /* 5 */
  HostDisplacementEvaluateFunc evaluate; /* 6 */
  HostFlagsFunc flags;                   /* 7 */
  HostDescribeFunc describe;             /* 8, version 2 on */
  HostUseItemsFunc use_items;            /* 9, version 3 on */
  HostChangeIdFunc change_id;            /* 10, version 3 on */
} HostDisplacementHandler;

/* Displacement flags: the points are given in world coordinates; the
 * displacement runs before the bones move the points. */
#define HOST_DISPLACEMENT_WORLD 1u
#define HOST_DISPLACEMENT_BEFORE_BONES 2u

/* "ShaderHandler", versions 1 to 3. */
typedef struct HostShaderHandler {
  HostCreateFunc create;           /* 0 */
  HostDestroyFunc destroy;         /* 1 */
  HostCopyFunc copy;               /* 2 */
  HostLoadFunc load;               /* 3 */
  HostSaveFunc save;               /* 4 */
  HostInitFunc init;               /* 5 */
  HostCleanupFunc cleanup;         /* 6 */
  HostNewTimeFunc new_time;        /* 7 */
  HostShaderEvaluateFunc evaluate; /* 8 */
  HostFlagsFunc flags;             /* 9 */
  HostDescribeFunc describe;       /* 10, version 2 on */
  HostUseItemsFunc use_items;      /* 11, version 3 on */
  HostChangeIdFunc change_id;      /* 12, version 3 on */
} HostShaderHandler;

/* Shader flags: bit n says the shader writes field n of the shader
 * access (normal, colour, luminous, diffuse, specular, mirror,
 * transparency, refraction index, roughness); bit 10 that it traces rays. */
#define HOST_SHADER_NORMAL (1u << 0)
#define HOST_SHADER_COLOR (1u << 1)
#define HOST_SHADER_LUMINOUS (1u << 2)
#define HOST_SHADER_DIFFUSE (1u << 3)
#define HOST_SHADER_SPECULAR (1u << 4)
#define HOST_SHADER_MIRROR (1u << 5)
#define HOST_SHADER_TRANSPARENCY (1u << 6)
#define HOST_SHADER_ETA (1u << 7)
#define HOST_SHADER_ROUGHNESS (1u << 8)
#define HOST_SHADER_RAYTRACE (1u << 10)

/* "PixelFilterHandler", versions 2 and 3 (version 4 is a later host's
 * 20-byte record of another shape, refused). */
typedef struct HostPixelFilterHandler {
  HostCreateFunc create;        /* 0 */
  HostDestroyFunc destroy;      /* 1 */
  HostCopyFunc copy;            /* 2 */
  HostLoadFunc load;            /* 3 */
  HostSaveFunc save;            /* 4 */
  HostInitFunc init;            /* 5 */
  HostCleanupFunc cleanup;      /* 6 */
  HostNewTimeFunc new_time;     /* 7 */
  HostPixelProcessFunc process; /* 8 */
  HostFlagsFunc flags;          /* 9 */
  HostDescribeFunc describe;    /* 10 */
  HostUseItemsFunc use_items;   /* 11, version 3 on */
  HostChangeIdFunc change_id;   /* 12, version 3 on */
} HostPixelFilterHandler;

/* "ImageFilterHandler", versions 2 and 3 (version 4 is a later host's
 * 16-byte record of another shape, refused). */
typedef struct HostImageFilterHandler {
  HostCreateFunc create;        /* 0 */
  HostDestroyFunc destroy;      /* 1 */
  HostCopyFunc copy;            /* 2 */
  HostLoadFunc load;            /* 3 */
  HostSaveFunc save;            /* 4 */
  HostImageProcessFunc process; /* 5 */
  HostFlagsFunc flags;          /* 6 */
  HostDescribeFunc describe;    /* 7 */
  HostUseItemsFunc use_items;   /* 8, version 3 on */
  HostChangeIdFunc change_id;   /* 9, version 3 on */
} HostImageFilterHandler;

/* Filter flags: bit n asks for buffer n (so the depth buffer is bit 12,
 * 0x1000); for a pixel filter bit 31 says it calls the ray functions. */
#define HOST_FILTER_BUFFER_BIT(buffer) (1u << (buffer))
#define HOST_FILTER_RAYTRACE (1u << 31)

/* "ItemMotionHandler", versions 1 to 3: the version-1 table (6 slots) and
 * the table of versions 2 and 3. */
typedef struct HostItemMotionHandlerV1 {
  HostCreateFunc create;               /* 0 */
  HostDestroyFunc destroy;             /* 1 */
  HostCopyFunc copy;                   /* 2 */
  HostLoadFunc load;                   /* 3 */
  HostSaveFunc save;                   /* 4 */
  HostItemMotionEvaluateFunc evaluate; /* 5 */
} HostItemMotionHandlerV1;

typedef struct HostItemMotionHandler {
  HostItemCreateFunc create;           /* 0 */
  HostDestroyFunc destroy;             /* 1 */
  HostItemCopyFunc copy;               /* 2 */
  HostLoadFunc load;                   /* 3 */
  HostSaveFunc save;                   /* 4 */
  HostItemMotionEvaluateFunc evaluate; /* 5 */
  HostDescribeFunc describe;           /* 6, version 2 on */
  HostUseItemsFunc use_items;          /* 7, version 3 on */
  HostChangeIdFunc change_id;          /* 8, version 3 on */
} HostItemMotionHandler;

/* Slots of each table by interface version (0 for a version the class does
 * not have): the host's table of a version ends there. */
static inline int host_displacement_slots(int version) {
  return version == 1 ? 8 : version == 2 ? 9 : version == 3 ? 11 : 0;
}
static inline int host_shader_slots(int version) {
  return version == 1 ? 10 : version == 2 ? 11 : version == 3 ? 13 : 0;
}
static inline int host_pixel_filter_slots(int version) {
  return version == 2 ? 11 : version == 3 ? 13 : 0;
}
static inline int host_image_filter_slots(int version) {
  return version == 2 ? 8 : version == 3 ? 10 : 0;
}
static inline int host_item_motion_slots(int version) {
  return version == 1 ? 6 : version == 2 ? 7 : version == 3 ? 9 : 0;
}

/* The local record of a "LayoutGeneric" activation: the host's scene
 * save and load, each non-zero on success. */
typedef struct HostLayoutGeneric {
  int (*save_scene)(const char *file);
  int (*load_scene)(const char *file, const char *name);
} HostLayoutGeneric;

/* Host class names of the server records. */
#define HOST_CLASS_DISPLACEMENT_HANDLER "DisplacementHandler"
#define HOST_CLASS_DISPLACEMENT_INTERFACE "DisplacementInterface"
#define HOST_CLASS_SHADER_HANDLER "ShaderHandler"
#define HOST_CLASS_SHADER_INTERFACE "ShaderInterface"
#define HOST_CLASS_PIXEL_FILTER_HANDLER "PixelFilterHandler"
#define HOST_CLASS_PIXEL_FILTER_INTERFACE "PixelFilterInterface"
#define HOST_CLASS_IMAGE_FILTER_HANDLER "ImageFilterHandler"
#define HOST_CLASS_IMAGE_FILTER_INTERFACE "ImageFilterInterface"
#define HOST_CLASS_ITEM_MOTION_HANDLER "ItemMotionHandler"
#define HOST_CLASS_ITEM_MOTION_INTERFACE "ItemMotionInterface"
#define HOST_CLASS_LAYOUT_GENERIC "LayoutGeneric"

/* An interface activation's local record is the instance whose options
 * panel opens; its version is the handler class's. */

#ifdef __cplusplus
}
#endif
