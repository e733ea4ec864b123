/* Service records that the host's global-service function hands out, by
 * name. Each record lists the entries the module calls, in order; later
 * entries are appended, never inserted. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* A layout item (object, light, camera, bone); none is 0. The host hands
 * out values that fit 32 bits, since they are saved as text. */
typedef struct HostItem *HostItemID;
#define HOST_ITEM_NONE ((HostItemID)0)

/* Item types. */
enum { HOST_ITEM_OBJECT = 0, HOST_ITEM_LIGHT = 1, HOST_ITEM_CAMERA = 2, HOST_ITEM_BONE = 3 };

/* Item parameter codes. */
enum {
  HOST_PARAM_POSITION = 1,
  HOST_PARAM_RIGHT = 2,
  HOST_PARAM_UP = 3,
  HOST_PARAM_FORWARD = 4,
  HOST_PARAM_ROTATION = 5,
  HOST_PARAM_SCALE = 6,
  HOST_PARAM_PIVOT = 7,
  HOST_PARAM_WORLD_POSITION = 8
};

#define HOST_SERVICE_MESSAGES "Info Messages"
#define HOST_SERVICE_DIRECTORY "Directory Info"
#define HOST_SERVICE_ITEM_INFO "LW Item Info 2"
#define HOST_SERVICE_LIGHT_INFO "LW Light Info 2"
#define HOST_SERVICE_CAMERA_INFO "LW Camera Info"
#define HOST_SERVICE_OBJECT_INFO "LW Object Info"

/* "Info Messages": each entry shows a message and a second line (or none). */
typedef struct HostMessageFuncs {
  void (*info)(const char *text, const char *second);
  void (*error)(const char *text, const char *second);
  void (*warning)(const char *text, const char *second);
} HostMessageFuncs;

/* "Directory Info": the host's directory of a kind ("Content", "Install",
 * "Temp", "Motions", ...), or none. */
typedef struct HostDirectoryInfo {
  const char *(*directory)(const char *kind);
} HostDirectoryInfo;

/* "LW Item Info 2". */
typedef struct HostItemInfo {
  HostItemID (*first)(int item_type, HostItemID parent);
  HostItemID (*next)(HostItemID item);
  int (*type)(HostItemID item);
  const char *(*name)(HostItemID item);
  void (*param)(HostItemID item, int code, double time, double out[3]);
  HostItemID (*parent)(HostItemID item);
} HostItemInfo;

/* Light types. */
enum { HOST_LIGHT_DISTANT = 0, HOST_LIGHT_POINT = 1, HOST_LIGHT_SPOT = 2 };

/* "LW Light Info 2". */
typedef struct HostLightInfo {
  int (*type)(HostItemID light);
  void (*color)(HostItemID light, double time, double rgb[3]);
  double (*intensity)(HostItemID light, double time);
  /* The scene's ambient light (colour times intensity) at a time. */
  void (*ambient)(double time, double rgb[3]);
  /* HOST_LIGHT_FLAG_... bits of a light. */
  unsigned int (*flags)(HostItemID light);
} HostLightInfo;

/* Light flags: the light adds no diffuse, no specular light. */
enum { HOST_LIGHT_FLAG_NO_DIFFUSE = 2, HOST_LIGHT_FLAG_NO_SPECULAR = 4 };

/* "LW Camera Info". */
typedef struct HostCameraInfo {
  double (*zoom_factor)(HostItemID camera, double time);
  /* Horizontal and vertical field of view in radians. */
  void (*fov)(HostItemID camera, double time, double *horizontal, double *vertical);
} HostCameraInfo;

/* "LW Object Info". */
typedef struct HostObjectInfo {
  const char *(*filename)(HostItemID object);
  int (*num_points)(HostItemID object);
  int (*num_polygons)(HostItemID object);
} HostObjectInfo;

#ifdef __cplusplus
}
#endif
