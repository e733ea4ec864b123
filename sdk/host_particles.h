/* "VLPlayServices": the particle player of the host's particle system. The
 * module reads one frame of a particle file's channels from it. Channel
 * data are big-endian 32-bit values per particle: "POSN" three floats,
 * "PSIZ" and "PAGE" one float, "COLR" one packed colour (alpha in the top
 * byte). */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_SERVICE_PARTICLES "VLPlayServices"

typedef struct HostParticleOps {
  /* 0: the player's interface version. */
  int (*version)(void);
  /* 1: opens a particle file; non-zero on success, info[1] = particle count. */
  int (*open)(const char *file, int32_t info[2]);
  /* 2: closes it. */
  int (*close)(const char *file);
  /* 3: bytes of a channel (four-letter tag) per frame, 0 when absent. */
  int (*channel_size)(const char *file, const char *tag);
  /* 4: reads a channel of a frame into buffer; 0 on success. */
  int (*read_channel)(const char *file, int frame, const char *tag, void *buffer);
} HostParticleOps;

/* The global record: the operation table is its third pointer field. */
typedef struct HostParticleServices {
  void *reserved0;
  void *reserved1;
  const HostParticleOps *ops;
} HostParticleServices;

#ifdef __cplusplus
}
#endif
