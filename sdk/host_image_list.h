/* "LW Image List": the images the host holds, by id (none is 0). */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_SERVICE_IMAGE_LIST "LW Image List"

typedef struct HostImage *HostImageID;

typedef struct HostImageList {
  HostImageID (*first)(void);
  HostImageID (*next)(HostImageID image);
  /* Loads an image file (a name relative to the scene's folder); none when
   * it cannot be read. */
  HostImageID (*load)(const char *filename);
  /* The host's name of an image ("name (sequence)" for a sequence). */
  const char *(*name)(HostImageID image);
  /* The file of an image at a frame. */
  const char *(*filename)(HostImageID image, int frame);
  void (*size)(HostImageID image, int *width, int *height);
  /* Prepares an image for spot sampling during a render. */
  void (*prepare)(HostImageID image);
  /* The colour (0 to 1) at pixel position (x, y) over a spot of the given
   * size in pixels; blend non-zero filters between pixels. */
  void (*spot)(HostImageID image, double x, double y, double spot_size, int blend, double rgb[3]);
} HostImageList;

#ifdef __cplusplus
}
#endif
