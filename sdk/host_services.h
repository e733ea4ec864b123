/* Service records that the host's global-service function hands out, by
 * name, laid out as the host lays them out: every entry in the host's
 * order, including the ones the module never calls. */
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

/* Item parameter codes. Position is relative to the parent; right, up and
 * forward are the item's scaled axes in world coordinates; rotation is
 * heading, pitch and bank in radians; the world axes (9-11) are the
 * world's axes seen in the item's coordinates. */
enum {
  HOST_PARAM_POSITION = 1,
  HOST_PARAM_RIGHT = 2,
  HOST_PARAM_UP = 3,
  HOST_PARAM_FORWARD = 4,
  HOST_PARAM_ROTATION = 5,
  HOST_PARAM_SCALE = 6,
  HOST_PARAM_PIVOT = 7,
  HOST_PARAM_WORLD_POSITION = 8,
  HOST_PARAM_WORLD_RIGHT = 9,
  HOST_PARAM_WORLD_UP = 10,
  HOST_PARAM_WORLD_FORWARD = 11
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

/* "Directory Info" is no record: the global hands out this function
 * itself. It answers the host's directory of a kind ("Content",
 * "Install", "Temp", "Motions", ...), or none. */
typedef const char *(*HostDirectoryInfoFunc)(const char *kind);

/* "LW Item Info 2". */
typedef struct HostItemInfo {
  /* The first item of a type; parent is the boned object for bones, else
   * none. */
  HostItemID (*first)(int item_type, HostItemID parent);
  HostItemID (*next)(HostItemID item);
  HostItemID (*first_child)(HostItemID parent);
  HostItemID (*next_child)(HostItemID parent, HostItemID previous_child);
  HostItemID (*parent)(HostItemID item);
  HostItemID (*target)(HostItemID item);
  HostItemID (*goal)(HostItemID item);
  int (*type)(HostItemID item);
  const char *(*name)(HostItemID item);
  /* A parameter (HOST_PARAM_...) of the item at a time. */
  void (*param)(HostItemID item, int code, double time, double out[3]);
  /* The limits of a parameter; a bit per axis that is limited. */
  unsigned int (*limits)(HostItemID item, int code, double min[3], double max[3]);
  const char *(*get_tag)(HostItemID item, int tag);
  void (*set_tag)(HostItemID item, int tag, const char *text);
} HostItemInfo;

/* Light types. */
enum {
  HOST_LIGHT_DISTANT = 0,
  HOST_LIGHT_POINT = 1,
  HOST_LIGHT_SPOT = 2,
  HOST_LIGHT_LINEAR = 3,
  HOST_LIGHT_AREA = 4
};

/* Light flags: the light's range is limited, it adds no diffuse, no
 * specular light. */
enum {
  HOST_LIGHT_FLAG_LIMITED_RANGE = 1,
  HOST_LIGHT_FLAG_NO_DIFFUSE = 2,
  HOST_LIGHT_FLAG_NO_SPECULAR = 4
};

/* Shadow types of a light. */
enum { HOST_SHADOW_OFF = 0, HOST_SHADOW_RAY_TRACED = 1, HOST_SHADOW_MAP = 2 };

/* "LW Light Info 2". There is no intensity entry: the colours are given at
 * the light's intensity. */
typedef struct HostLightInfo {
  /* The scene's ambient light at a time. */
  void (*ambient)(double time, double rgb[3]);
  int (*type)(HostItemID light);
  /* The light's colour at its intensity. */
  void (*color)(HostItemID light, double time, double rgb[3]);
  int (*shadow_type)(HostItemID light);
  /* A spot light's cone: the angle to its edge and the soft edge's width,
   * in radians. */
  void (*cone_angles)(HostItemID light, double *radius, double *edge);
  /* HOST_LIGHT_FLAG_... bits of a light. */
  unsigned int (*flags)(HostItemID light);
  double (*range)(HostItemID light);
} HostLightInfo;

/* "LW Camera Info": every entry at a time. */
typedef struct HostCameraInfo {
  double (*zoom_factor)(HostItemID camera, double time);
  double (*focal_length)(HostItemID camera, double time);
  double (*focal_distance)(HostItemID camera, double time);
  double (*f_stop)(HostItemID camera, double time);
  double (*blur_length)(HostItemID camera, double time);
  /* Horizontal and vertical field of view in radians. */
  void (*fov_angles)(HostItemID camera, double time, double *horizontal, double *vertical);
} HostCameraInfo;

/* Shadow options of an object. */
enum { HOST_OBJECT_SELF_SHADOW = 1, HOST_OBJECT_CAST_SHADOW = 2, HOST_OBJECT_RECEIVE_SHADOW = 4 };

/* "LW Object Info". */
typedef struct HostObjectInfo {
  const char *(*filename)(HostItemID object);
  int (*num_points)(HostItemID object);
  int (*num_polygons)(HostItemID object);
  /* HOST_OBJECT_..._SHADOW bits. */
  unsigned int (*shadow_options)(HostItemID object);
  double (*dissolve)(HostItemID object, double time);
} HostObjectInfo;

#ifdef __cplusplus
}
#endif
