/* The scene-wide services: "LW Scene Info 2" (frame range, rate, size and
 * render settings) and "Layout_Monitor" (a progress monitor for long
 * work; a host may lack it, and then there is no monitor). */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_SERVICE_SCENE_INFO "LW Scene Info 2"
#define HOST_SERVICE_MONITOR "Layout_Monitor"

/* Render types. */
enum { HOST_RENDER_WIREFRAME = 0, HOST_RENDER_QUICK = 1, HOST_RENDER_REALISTIC = 2 };

/* Render option bits. */
enum {
  HOST_RENDER_SHADOW_TRACE = 1,
  HOST_RENDER_REFLECT_TRACE = 2,
  HOST_RENDER_REFRACT_TRACE = 4,
  HOST_RENDER_FIELDS = 8,
  HOST_RENDER_EVEN_FIELDS = 16,
  HOST_RENDER_MOTION_BLUR = 32,
  HOST_RENDER_DEPTH_OF_FIELD = 64,
  HOST_RENDER_LIMITED_REGION = 128
};

/* "LW Scene Info 2": a record of values, current when it is handed out. */
typedef struct HostSceneInfo {
  const char *name;     /* the scene's name */
  const char *filename; /* the scene's file */
  int num_points;       /* of every object */
  int num_polygons;
  int render_type;    /* HOST_RENDER_WIREFRAME... */
  int render_options; /* HOST_RENDER_..._TRACE... bits */
  int frame_start;
  int frame_end;
  int frame_step;
  double frames_per_second;
  int frame_width; /* pixels */
  int frame_height;
  double pixel_aspect;
  int min_samples_per_pixel;
  int max_samples_per_pixel;
  int limited_region[4]; /* x0, y0, x1, y1 */
  int recursion_depth;   /* how deep traced rays may nest */
} HostSceneInfo;

/* "Layout_Monitor": start(data, steps, x, y, flags, title, text, status)
 * opens a monitor of that many steps; step(data, n) advances it by n and
 * returns -1 when the user cancelled, else 0; finish(data) closes it. */
typedef struct HostMonitorFuncs {
  void *data;
  void (*start)(void *data, int steps, int x, int y, int flags, const char *title, const char *text,
                const char *status);
  int (*step)(void *data, int steps);
  void (*finish)(void *data);
} HostMonitorFuncs;

#ifdef __cplusplus
}
#endif
