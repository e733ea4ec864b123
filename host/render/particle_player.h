// The stand-in of the particle system's player, "VLPlayServices": it serves
// particles from particle files of our own format (see README):
//
//   "HPRT0001"                 eight bytes
//   particle count N           uint32, big-endian
//   frame count F              uint32, big-endian (at least 1)
//   channel count C            uint32, big-endian (at most 4)
//   C channels, each: a four-letter tag ("POSN", "PSIZ", "PAGE", "COLR")
//   and F frames of N big-endian 32-bit values per particle (three for
//   "POSN", one for the others), frame after frame.
//
// The file must be exactly that long; its header is checked before the rest
// is read. A frame below 0 reads frame 0, one beyond the last reads the
// last. Files are named relative to the scene's folder, as every file a
// scene names. Opens of one name share the file read at the first: it is
// served until each of them is closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/host_particles.h"

const HostParticleServices *standin_particle_services();

// Builds the bytes of a particle file: channels as tag and values (frame
// after frame, host byte order; they are stored big-endian).
struct ParticleChannel {
  std::string tag;
  std::vector<uint32_t> values;
};
std::vector<unsigned char> particle_file_bytes(uint32_t particles, uint32_t frames,
                                               const std::vector<ParticleChannel> &channels);

// Files the player has open (for tests).
int standin_particle_files_open();
