/*
 * Loads whole particle files into memory and serves their channels frame by frame through a table
 * of functions. Opening parses a file and stores it in open_files; the size and read calls then
 * look it up by the same name until it is closed. The file is a 20-byte header followed by
 * channels, each a four-byte tag and its big-endian values for all frames. A separate writer
 * builds the same layout from values in memory.
 */
#include "host/particle_player.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "host/scene.h"
#include "host/standin_host.h"

namespace {

const uint32_t kMaxParticles = 1u << 22;
const uint32_t kMaxFrames = 1u << 20;

struct ParticleFile {
  uint32_t particles = 0, frames = 0;
  std::map<std::string, std::vector<unsigned char>> channels;  // tag: all frames, big-endian
};

// Keyed by the name the caller passed, not the resolved path, so later calls must use the same
// spelling.
std::map<std::string, ParticleFile> open_files;

uint32_t be32(const unsigned char *b) {
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

uint32_t values_per_particle(const std::string &tag) { return tag == "POSN" ? 3 : 1; }

// An empty result tells op_open to fail. Without a current host the name is used as it stands.
std::string resolve(const char *name) {
  if (!name || !*name) return std::string();
  StandinHost *host = StandinHost::current();
  if (!host) return name;
  std::string error;
  return scene_file_path(host->scene.folder, name, error);
}

bool read_particle_file(const std::string &path, ParticleFile &out) {
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  // The header is 8 bytes of signature plus three 4-byte numbers; the length test must come before
  // they are read.
  if (bytes.size() < 20 || std::memcmp(bytes.data(), "HPRT0001", 8) != 0) return false;
  const uint32_t n = be32(&bytes[8]), frames = be32(&bytes[12]), count = be32(&bytes[16]);
  // Refusing zero frames matters later: the channel functions divide by the frame count.
  if (n > kMaxParticles || frames < 1 || frames > kMaxFrames || count > 4) return false;
  size_t at = 20;
  for (uint32_t c = 0; c < count; ++c) {
    // The offset never passes the end of the data, so this unsigned subtraction cannot wrap.
    if (bytes.size() - at < 4) return false;
    const std::string tag(reinterpret_cast<const char *>(&bytes[at]), 4);
    at += 4;
    // Worked out in 64 bits, since the limits allow products beyond 32. Ten particles over two
    // frames of POSN take 10 x 3 x 4 x 2 = 240 bytes.
    const uint64_t size = uint64_t(n) * values_per_particle(tag) * 4u * frames;
    if (size > bytes.size() - at || out.channels.count(tag)) return false;
    out.channels[tag].assign(bytes.begin() + static_cast<long>(at),
                             bytes.begin() + static_cast<long>(at + size));
    at += static_cast<size_t>(size);
  }
  // Bytes left over after the last channel make the file invalid.
  if (at != bytes.size()) return false;
  out.particles = n;
  out.frames = frames;
  return true;
}

int op_version() { return 1; }

// Returns 1 on success and 0 on failure. Opening a name again replaces its data, while a failed
// attempt leaves the earlier entry in place.
int op_open(const char *name, int32_t info[2]) {
  const std::string path = resolve(name);
  if (path.empty()) return 0;
  ParticleFile file;
  if (!read_particle_file(path, file)) return 0;
  if (info) {
    info[0] = static_cast<int32_t>(file.frames);
    info[1] = static_cast<int32_t>(file.particles);
  }
  open_files[name] = std::move(file);
  return 1;
}

int op_close(const char *name) {
  if (!name) return 0;
  return open_files.erase(name) ? 1 : 0;
}

int op_channel_size(const char *name, const char *tag) {
  if (!name || !tag) return 0;
  auto file = open_files.find(name);
  if (file == open_files.end()) return 0;
  // At most four characters are read, so the tag needs no terminator. A shorter one is not padded
  // here and must include its trailing spaces to match.
  auto channel = file->second.channels.find(std::string(tag, strnlen(tag, 4)));
  if (channel == file->second.channels.end()) return 0;
  return static_cast<int>(channel->second.size() / file->second.frames);
}

// Returns 0 on success and 1 on failure, the reverse of op_open. The buffer must hold
// op_channel_size bytes, and the values arrive big-endian as stored.
int op_read_channel(const char *name, int frame, const char *tag, void *buffer) {
  if (!name || !tag || !buffer) return 1;
  auto file = open_files.find(name);
  if (file == open_files.end()) return 1;
  auto channel = file->second.channels.find(std::string(tag, strnlen(tag, 4)));
  if (channel == file->second.channels.end()) return 1;
  const uint32_t frames = file->second.frames;
  // Frames out of range are clamped: with 5 frames, -3 reads frame 0 and 9 reads frame 4.
  const uint32_t f = frame < 0 ? 0 : (uint32_t(frame) >= frames ? frames - 1 : uint32_t(frame));
  const size_t per_frame = channel->second.size() / frames;
  std::memcpy(buffer, channel->second.data() + per_frame * f, per_frame);
  return 0;
}

const HostParticleOps kOps = {op_version, op_open, op_close, op_channel_size, op_read_channel};
const HostParticleServices kServices = {nullptr, nullptr, &kOps};

}  // namespace

const HostParticleServices *standin_particle_services() { return &kServices; }

int standin_particle_files_open() { return static_cast<int>(open_files.size()); }

// The value counts are not checked here: each channel needs particles x values per particle x
// frames values, or read_particle_file will refuse the result.
std::vector<unsigned char> particle_file_bytes(uint32_t particles, uint32_t frames,
                                               const std::vector<ParticleChannel> &channels) {
  std::vector<unsigned char> out;
  auto put = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
  };
  out.reserve(20 + channels.size() * 4);
  for (const char *m = "HPRT0001"; *m; ++m) out.push_back(static_cast<unsigned char>(*m));
  put(particles);
  put(frames);
  put(static_cast<uint32_t>(channels.size()));
  for (const ParticleChannel &c : channels) {
    // Tags are cut or padded with spaces to four bytes, so "AB" is written as "AB" and two spaces.
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<unsigned char>(i < int(c.tag.size()) ? c.tag[size_t(i)] : ' '));
    for (uint32_t v : c.values) put(v);
  }
  return out;
}
