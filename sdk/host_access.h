/* The access records that the host hands to evaluate and process: what a
 * displacement, an item-motion, a pixel-filter and an image-filter instance
 * may read and change of the thing it works on. */
#pragma once

#include "sdk/host_handlers.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One vertex: its position in the object, and the position being displaced
 * (world coordinates when the instance's flags ask for them, else object
 * coordinates), which evaluate may change. */
struct HostDisplacementAccess {
  double object_position[3];
  double source[3];
};

/* One item at one frame: its motion as the host has it so far, and the
 * changes an item-motion instance makes. Parameter codes as in
 * host_services.h (position 1, rotation 5 in radians). */
struct HostItemMotionAccess {
  HostItemID item;
  int frame;
  double time;
  void (*get_param)(HostItemID item, int code, double time, double out[3]);
  void (*set_param)(HostItemID item, int code, const double value[3]);
};

/* Buffer codes of the pixel and image buffers. */
enum { HOST_BUFFER_DEPTH = 12, HOST_BUFFER_COLOR = 32 };

/* One pixel of the rendered frame. The host may process several pixels of
 * a frame at once, each with its own access record. */
struct HostPixelAccess {
  double sx, sy; /* the pixel position: its column and row from the top left */
  void *data;    /* the host's own */
  /* A float buffer (depth) at the pixel. */
  float (*get_float)(const HostPixelAccess *access, int buffer);
  /* The colour buffer at the pixel: four bytes, red, green, blue and alpha
   * (0 where nothing was rendered, 255 on a surface). */
  void (*get_bytes)(const HostPixelAccess *access, int buffer, unsigned char rgba[4]);
  /* Writes the pixel's colour; its alpha stays. */
  void (*set_rgb)(const HostPixelAccess *access, const unsigned char rgb[3]);
  /* Writes the pixel's colour and alpha. */
  void (*set_rgba)(const HostPixelAccess *access, const unsigned char rgba[4]);
};

/* The finished image. */
struct HostFilterAccess {
  int width, height;
  int frame;
  double time;
  void *data; /* the host's own */
  /* A row of a float buffer (depth), width values. */
  const float *(*get_float_row)(const HostFilterAccess *access, int buffer, int y);
  /* A row of the colour buffer, width × 3 bytes. */
  const unsigned char *(*get_byte_row)(const HostFilterAccess *access, int buffer, int y);
  /* Writes the colour of one pixel. */
  void (*set_rgb)(const HostFilterAccess *access, int x, int y, const unsigned char rgb[3]);
};

#ifdef __cplusplus
}
#endif
