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
typedef HostInstance (*HostCreateFunc)(const char **error, HostItemID item);
typedef void (*HostDestroyFunc)(HostInstance instance);
typedef const char *(*HostCopyFunc)(HostInstance from, HostInstance to);
typedef const char *(*HostLoadFunc)(HostInstance instance, const LoadState *state);
typedef const char *(*HostSaveFunc)(HostInstance instance, const SaveState *state);
typedef const char *(*HostInitFunc)(HostInstance instance);
typedef void (*HostCleanupFunc)(HostInstance instance);
typedef const char *(*HostNewTimeFunc)(HostInstance instance, int frame, double time);
/* The displacement's new time has a second argument that the module does
 * not use. */
typedef const char *(*HostDisplacementNewTimeFunc)(HostInstance instance, HostItemID object,
                                                   int frame, double time);
typedef int (*HostFlagsFunc)(HostInstance instance);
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

/* "DisplacementHandler", versions 1 to 3. */
typedef struct HostDisplacementHandler {
  HostCreateFunc create;                 /* 0 */
  HostDestroyFunc destroy;               /* 1 */
  HostCopyFunc copy;                     /* 2 */
  HostLoadFunc load;                     /* 3 */
  HostSaveFunc save;                     /* 4 */
  HostDisplacementNewTimeFunc new_time;  /* 5 */
  HostDisplacementEvaluateFunc evaluate; /* 6 */
  HostFlagsFunc flags;                   /* 7 */
  HostDescribeFunc describe;             /* 8, version 2 on */
  HostUseItemsFunc use_items;            /* 9, version 3 on */
  HostChangeIdFunc change_id;            /* 10, version 3 on */
} HostDisplacementHandler;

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

/* "PixelFilterHandler", versions 2 to 4. */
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

/* "ImageFilterHandler", versions 2 to 4. */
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

/* "ItemMotionHandler", versions 1 to 3. */
typedef struct HostItemMotionHandler {
  HostCreateFunc create;               /* 0 */
  HostDestroyFunc destroy;             /* 1 */
  HostCopyFunc copy;                   /* 2 */
  HostLoadFunc load;                   /* 3 */
  HostSaveFunc save;                   /* 4 */
  HostItemMotionEvaluateFunc evaluate; /* 5 */
  HostDescribeFunc describe;           /* 6, version 2 on */
  HostUseItemsFunc use_items;          /* 7, version 3 on */
  HostChangeIdFunc change_id;          /* 8, version 3 on */
} HostItemMotionHandler;

/* Slots of each table by interface version (0 for a version the class does
 * not have). */
static inline int host_displacement_slots(int version) {
  return version == 1 ? 8 : version == 2 ? 9 : version == 3 ? 11 : 0;
}
static inline int host_shader_slots(int version) {
  return version == 1 ? 10 : version == 2 ? 11 : version == 3 ? 13 : 0;
}
static inline int host_pixel_filter_slots(int version) {
  return version == 2 ? 11 : (version == 3 || version == 4) ? 13 : 0;
}
static inline int host_image_filter_slots(int version) {
  return version == 2 ? 8 : (version == 3 || version == 4) ? 10 : 0;
}
static inline int host_item_motion_slots(int version) {
  return version == 1 ? 6 : version == 2 ? 7 : version == 3 ? 9 : 0;
}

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
 * panel opens; a generic activation's local record is unused. */

#ifdef __cplusplus
}
#endif
