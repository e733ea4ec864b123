// The volume shader plug-in: lets an ordinary surface see the clouds and
// the haze in what it reflects and transmits. It traces the reflected and
// the refracted ray itself, continues each through the clouds and the air,
// lights the surface with the scene's lights, and writes back a self-lit
// colour with mirror and transparency cleared. It has no settings.
#pragma once

#include "foundation/instance_bases.h"
#include "sdk/host_access.h"

class VolumeShaderInstance : public ShaderInstance {
 public:
  VolumeShaderInstance() = default;
  ~VolumeShaderInstance() override;

  void copy(const ShaderInstance &) override {}
  void save(const SaveState &) override {}
  void load(const LoadState &) override {}
  void init() override;
  void cleanup() override {}
  void new_time(int frame, double time) override;
  int flags() override { return 1134; }
  void evaluate(HostShaderAccess *access) override;
  const char *describe() override { return "KV Halcyra Volume Shader"; }
  const HostItemID *use_items() override;
  void change_id(const HostItemID *) override {}
  void options() override {}

  // The calling thread's nesting of this instance's evaluate.
  int recursion_depth() const;

  double ambient[3] = {0, 0, 0};
  int recursion_limit = 0;  // taken from the scene at init
};
