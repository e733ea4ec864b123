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
 * changes an item-motion instance makes. Both functions act on this
 * record's own item. Parameter codes as in host_services.h (position 1,
 * rotation 5 in radians). */
struct HostItemMotionAccess {
  HostItemID item;
  int frame;
  double time;
  /* The item's parameter at any time: three values. */
  void (*get_param)(int code, double time, double out[3]);
  /* Replaces the item's parameter at this record's time. */
  void (*set_param)(int code, const double value[3]);
};

/* The buffers of a rendered frame, by code. A filter asks for the extra
 * buffers it reads through its flags, bit n for code n
 * (HOST_BUFFER_BIT); the four channel buffers from 32 on are always there. */
enum {
  HOST_BUFFER_SPECIAL = 0,
  HOST_BUFFER_LUMINOUS = 1,
  HOST_BUFFER_DIFFUSE = 2,
  HOST_BUFFER_SPECULAR = 3,
  HOST_BUFFER_MIRROR = 4,
  HOST_BUFFER_TRANSPARENCY = 5,
  HOST_BUFFER_RAW_RED = 6,
  HOST_BUFFER_RAW_GREEN = 7,
  HOST_BUFFER_RAW_BLUE = 8,
  HOST_BUFFER_SHADING = 9,
  HOST_BUFFER_SHADOW = 10,
  HOST_BUFFER_GEOMETRY = 11,
  HOST_BUFFER_DEPTH = 12,
  HOST_BUFFER_DIFFUSE_SHADING = 13,
  HOST_BUFFER_SPECULAR_SHADING = 14,
  /* One byte a pixel each; four values from red on are a pixel's RGBA. */
  HOST_BUFFER_RED = 32,
  HOST_BUFFER_GREEN = 33,
  HOST_BUFFER_BLUE = 34,
  HOST_BUFFER_ALPHA = 35
};
/* The flag bit that asks for an extra buffer (codes 0 to 30). */
#define HOST_BUFFER_BIT(code) (1u << (code))
/* A pixel filter's flag bit: it calls the access record's ray functions. */
#define HOST_PIXEL_FILTER_RAYS 0x80000000u

/* One pixel of the rendered frame. None of the functions takes the record:
 * they serve the pixel that the host is processing on the calling thread
 * (the host may process several pixels of a frame at once). */
struct HostPixelAccess {
  double sx, sy; /* the pixel position: its column and row from the top left */
  /* count byte values of the buffers from code buffer on (the colour
   * buffers: red, green, blue and alpha, 0 where nothing was rendered). */
  void (*get_bytes)(int buffer, int count, unsigned char *out);
  /* count float values of the buffers from code buffer on (depth). */
  void (*get_floats)(int buffer, int count, float *out);
  /* The only write: the pixel's red, green, blue and alpha. A filter that
   * changes the colour alone writes back the alpha it read. */
  void (*set_rgba)(unsigned char rgba[4]);
  /* Rays from the pixel filter, as the shader's record has them (flag bit
   * HOST_PIXEL_FILTER_RAYS). */
  int (*illuminate)(HostItemID light, const double position[3], double direction[3],
                    double color[3]);
  double (*ray_trace)(const double position[3], const double direction[3], double color[3]);
  double (*ray_cast)(const double position[3], const double direction[3]);
  double (*ray_shade)(const double position[3], const double direction[3], HostShaderAccess *hit);
};

/* Progress of long work: init with the number of steps, step by some of
 * them (non-zero back when the user aborts), done at the end. Every
 * function takes the record's data. */
typedef struct HostMonitor {
  void *data;
  void (*init)(void *data, unsigned int total);
  int (*step)(void *data, unsigned int increment);
  void (*done)(void *data);
} HostMonitor;

/* The finished image. Rows are numbered from the top, 0 to height - 1. */
struct HostFilterAccess {
  int width, height;
  int frame;
  double start; /* the frame's time */
  double end;   /* the same, unless motion blur spreads the frame */
  /* A row of a channel buffer (red, green, blue or alpha), width bytes;
   * none for another code or a row outside the image. */
  unsigned char *(*get_byte_row)(int buffer, int y);
  /* A row of an extra float buffer (depth), width values; none when the
   * filter's flags did not ask for it. */
  float *(*get_float_row)(int buffer, int y);
  /* The output colour and alpha of one pixel. */
  void (*set_rgb)(int x, int y, unsigned char rgb[3]);
  void (*set_alpha)(int x, int y, unsigned char alpha);
  HostMonitor *monitor; /* may be none */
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
