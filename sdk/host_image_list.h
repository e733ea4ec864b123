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
  int (*is_color)(HostImageID image);
  /* Prepares an image for filtered (spot) sampling during a render. */
  void (*need_aa)(HostImageID image);
  void (*size)(HostImageID image, int *width, int *height);
  /* The value of one pixel: its luma, its colour. */
  unsigned char (*luma)(HostImageID image, int x, int y);
  void (*rgb)(HostImageID image, int x, int y, unsigned char rgb[3]);
  /* The luma and the colour (0 to 1) at pixel position (x, y) over a spot
   * of the given size in pixels; blend non-zero filters between pixels. */
  double (*luma_spot)(HostImageID image, double x, double y, double spot_size, int blend);
  void (*rgb_spot)(HostImageID image, double x, double y, double spot_size, int blend,
                   double rgb[3]);
  /* Lets go of the image. */
  void (*clear)(HostImageID image);
} HostImageList;

#ifdef __cplusplus
}
#endif
