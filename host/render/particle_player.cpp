/*
 * Reads particle files whole into memory and serves their channels one frame at a time through a
 * table of functions. op_open loads and checks a file and counts its opens, op_channel_size gives
 * the buffer size that op_read_channel fills, and op_close drops the data with the last open. They
 * share open_files, which has no lock and is keyed by the name as passed, so later calls must
 * spell it the same way. particle_file_bytes builds the same format from values in memory.
 */
#include "host/render/particle_player.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "host/module/standin_host.h"
#include "host/scene/scene.h"

namespace {

// Bounds the sizes worked out later: one frame of "POSN" takes at most 4194304 * 3 * 4 = 50331648
// bytes, which fits the int that op_channel_size returns.
const uint32_t kMaxParticles = 1u << 22;
const uint32_t kMaxFrames = 1u << 20;

struct ParticleFile {
  uint32_t particles = 0, frames = 0;
  std::map<std::string, std::vector<unsigned char>> channels;  // tag: all frames, big-endian
  int opens = 0;  // opens not closed yet: two cloud layers may name one file
};

std::map<std::string, ParticleFile> open_files;

uint32_t be32(const unsigned char *b) {
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

uint32_t values_per_particle(const std::string &tag) { return tag == "POSN" ? 3 : 1; }

// Without a current host the name itself is the path. An empty result makes op_open fail.
std::string resolve(const char *name) {
  if (!name || !*name) return std::string();
  StandinHost *host = StandinHost::current();
  if (!host) return name;
  std::string error;
  return find_scene_file(host->scene, name, error);
}

// Appends exactly size bytes of the file to out, in pieces, so that a count
// the file does not hold never allocates more than the file gives.
bool read_exactly(std::FILE *file, uint64_t size, std::vector<unsigned char> &out) {
  unsigned char buffer[65536];
  while (size > 0) {
    const size_t want = size < sizeof buffer ? static_cast<size_t>(size) : sizeof buffer;
    if (std::fread(buffer, 1, want, file) != want) return false;
    out.insert(out.end(), buffer, buffer + want);
    size -= want;
  }
  return true;
}

// The header is checked before anything else is read.
bool read_particle_stream(std::FILE *file, ParticleFile &out) {
  unsigned char header[20];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  if (std::memcmp(header, "HPRT0001", 8) != 0) return false;
  const uint32_t n = be32(&header[8]), frames = be32(&header[12]), count = be32(&header[16]);
  // At least one frame is required because the per-frame sizes are found by dividing by the frame
  // count.
  if (n > kMaxParticles || frames < 1 || frames > kMaxFrames || count > 4) return false;
  for (uint32_t c = 0; c < count; ++c) {
    char tag_bytes[4];
    if (std::fread(tag_bytes, 1, 4, file) != 4) return false;
    const std::string tag(tag_bytes, 4);
    // A repeated tag would append its data to the first channel's and spoil the per-frame size.
    if (out.channels.count(tag)) return false;
    // Widened to 64 bits before multiplying. 1000 particles over 10 frames of "POSN" take 1000 * 3
    // * 4 * 10 = 120000 bytes.
    const uint64_t size = uint64_t(n) * values_per_particle(tag) * 4u * frames;
    if (!read_exactly(file, size, out.channels[tag])) return false;
  }
  if (std::fgetc(file) != EOF) return false;  // longer than its header says
  out.particles = n;
  out.frames = frames;
  return true;
}

bool read_particle_file(const std::string &path, ParticleFile &out) {
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const bool ok = read_particle_stream(file, out);
  std::fclose(file);
  return ok;
}

int op_version() { return 1; }

// A name already open is shared: each open counts, and the file stays
// readable until its last open is closed.
int op_open(const char *name, int32_t info[2]) {
  const std::string path = resolve(name);
  if (path.empty()) return 0;
  auto open = open_files.find(name);
  if (open == open_files.end()) {
    // Read into a local and moved into the map only when whole, so a failed open leaves no entry
    // behind.
    ParticleFile file;
    if (!read_particle_file(path, file)) return 0;
    open = open_files.emplace(name, std::move(file)).first;
  }
  ++open->second.opens;
  if (info) {
    info[0] = static_cast<int32_t>(open->second.frames);
    info[1] = static_cast<int32_t>(open->second.particles);
  }
  return 1;
}

int op_close(const char *name) {
  if (!name) return 0;
  auto open = open_files.find(name);
  if (open == open_files.end()) return 0;
  if (--open->second.opens <= 0) open_files.erase(open);
  return 1;
}

int op_channel_size(const char *name, const char *tag) {
  if (!name || !tag) return 0;
  auto file = open_files.find(name);
  if (file == open_files.end()) return 0;
  // At most four characters of the tag are read, so it need not end in a null.
  auto channel = file->second.channels.find(std::string(tag, strnlen(tag, 4)));
  if (channel == file->second.channels.end()) return 0;
  return static_cast<int>(channel->second.size() / file->second.frames);
}

// Returns 0 on success and 1 on failure, the reverse of op_open. The buffer must hold
// op_channel_size bytes, and the values stay big-endian.
int op_read_channel(const char *name, int frame, const char *tag, void *buffer) {
  if (!name || !tag || !buffer) return 1;
  auto file = open_files.find(name);
  if (file == open_files.end()) return 1;
  auto channel = file->second.channels.find(std::string(tag, strnlen(tag, 4)));
  if (channel == file->second.channels.end()) return 1;
  const uint32_t frames = file->second.frames;
  // The sign is tested before the cast, which would turn -1 into a huge number and pick the last
  // frame. With 10 frames, 12 reads frame 9.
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

// The value counts are not checked here, but read_particle_stream rejects a file whose channels do
// not match its header.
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
    // A short tag is padded with spaces and a long one cut to four letters; a padded tag must be
    // asked for with its spaces.
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<unsigned char>(i < int(c.tag.size()) ? c.tag[size_t(i)] : ' '));
    for (uint32_t v : c.values) put(v);
  }
  return out;
}
