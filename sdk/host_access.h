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
/* The image's channel buffers, one byte a pixel (the image filter's rows). */
enum {
  HOST_BUFFER_RED = 32,
  HOST_BUFFER_GREEN = 33,
  HOST_BUFFER_BLUE = 34,
  HOST_BUFFER_ALPHA = 35
};

/* One pixel of the rendered frame. */
struct HostPixelAccess {
  double sx, sy; /* the pixel position */
  void *data;    /* the host's own */
  /* A float buffer (depth) at the pixel. */
  float (*get_float)(const HostPixelAccess *access, int buffer);
  /* The colour buffer at the pixel: three bytes, red, green, blue. */
  void (*get_bytes)(const HostPixelAccess *access, int buffer, unsigned char rgb[3]);
  /* Writes the pixel's colour. */
  void (*set_rgb)(const HostPixelAccess *access, const unsigned char rgb[3]);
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
  /* A row of one channel buffer (red, green, blue or alpha), width bytes;
   * none for another code or a row outside the image. */
  const unsigned char *(*get_channel_row)(const HostFilterAccess *access, int buffer, int y);
  /* Writes the colour, and the alpha, of one pixel. */
  void (*set_color)(const HostFilterAccess *access, int x, int y, unsigned char red,
                    unsigned char green, unsigned char blue);
  void (*set_alpha)(const HostFilterAccess *access, int x, int y, unsigned char alpha);
};

#ifdef __cplusplus
}
#endif
