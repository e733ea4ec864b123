/* The access records that the host hands to evaluate and process: what a
 * displacement, an item-motion, a pixel-filter, an image-filter and a shader
 * instance may read and change of the thing it works on. */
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
  /* A row of one channel buffer (red, green, blue or alpha), width bytes;
   * none for another code or a row outside the image. */
  const unsigned char *(*get_channel_row)(const HostFilterAccess *access, int buffer, int y);
  /* Writes the colour, and the alpha, of one pixel. */
  void (*set_color)(const HostFilterAccess *access, int x, int y, unsigned char red,
                    unsigned char green, unsigned char blue);
  void (*set_alpha)(const HostFilterAccess *access, int x, int y, unsigned char alpha);
};

/* Fields a shader announces through its flags: a field whose bit is set is
 * taken from the record after evaluate, the others stay as the host filled
 * them. Bit 10 says that the shader traces rays. */
enum {
  HOST_SHADE_NORMAL = 1 << 0,
  HOST_SHADE_COLOR = 1 << 1,
  HOST_SHADE_LUMINOUS = 1 << 2,
  HOST_SHADE_DIFFUSE = 1 << 3,
  HOST_SHADE_SPECULAR = 1 << 4,
  HOST_SHADE_MIRROR = 1 << 5,
  HOST_SHADE_TRANSPARENCY = 1 << 6,
  HOST_SHADE_ETA = 1 << 7,
  HOST_SHADE_ROUGHNESS = 1 << 8,
  HOST_SHADE_RAYTRACE = 1 << 10
};

/* One surface sample. Positions and directions in world axes (y up) unless
 * named otherwise. The first part describes the spot and is the host's; the
 * surface values after it are what the shader may change (the fields its
 * flags announce). None of the functions takes the record: they act on the
 * sample the host is shading on the calling thread. */
struct HostShaderAccess {
  int screen_x, screen_y;     /* the pixel: column and row from the top left */
  double object_position[3];  /* the spot in the object's own coordinates */
  double world_position[3];   /* the spot */
  double geometric_normal[3]; /* the polygon's own unit normal */
  double footprint;           /* the sample's size in world units */
  double ray_source[3];       /* where the ray that met the spot started */
  double ray_length;          /* from the source to the spot */
  double cosine;              /* between the shading normal and the ray back */
  /* The object's rotation and scale, row by row: object_transform takes
   * object directions into the world, world_transform back. */
  double object_transform[9];
  double world_transform[9];
  HostItemID object; /* the item being shaded */
  int polygon;       /* the polygon's number within the object */
  double normal[3];  /* the shading normal, unit, facing the ray's source */
  double color[3];
  double luminous, diffuse, specular, mirror, transparency, eta, roughness;
  /* The light's direction (from the light towards the spot, unit) and
   * colour (times its intensity) at a position; 0 when it does not light
   * the position. */
  int (*illuminate)(HostItemID light, const double position[3], double direction[3],
                    double color[3]);
  /* Casts a further ray from position along direction (unit): returns the
   * distance to what it met and that spot's shaded colour, or -1.0 and the
   * backdrop's colour when it met nothing. */
  double (*ray_trace)(const double position[3], const double direction[3], double color[3]);
  /* The same, the distance only. */
  double (*ray_cast)(const double position[3], const double direction[3]);
  /* The same, filling out with the record of the spot it met (its surface
   * values as that surface's shaders left them); out stays as it was when
   * the ray met nothing. */
  double (*ray_shade)(const double position[3], const double direction[3], HostShaderAccess *out);
};

#ifdef __cplusplus
}
#endif
