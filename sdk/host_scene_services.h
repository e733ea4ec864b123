/* The scene-wide services: "LW Scene Info 2" (frame range, rate and size)
 * and "Layout_Monitor" (a progress monitor for long work). */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_SERVICE_SCENE_INFO "LW Scene Info 2"
#define HOST_SERVICE_MONITOR "Layout_Monitor"

/* "LW Scene Info 2": a record of values, current when it is handed out. */
typedef struct HostSceneInfo {
  const char *name; /* the scene's file name */
  int first_frame;
  int last_frame;
  int frame_step;
  double frames_per_second;
  int frame_width; /* pixels */
  int frame_height;
  int ray_recursion_limit; /* how deep traced rays may nest */
  int antialiasing;        /* samples across a pixel edge (1 = none) */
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
