// The gamma filter: an image filter that rescales the colours of the
// finished frame. Each red, green and blue byte is mapped through a power
// curve or a logarithm and then stretched between a minimum and a maximum;
// the alpha byte is kept.
#pragma once

#include "foundation/instance_bases.h"
#include "foundation/ptr_list.h"

// Every live gamma filter instance, in creation order (the scene exporter
// reads the first).
extern PtrList gamma_filter_instances;

enum { GAMMA_SCALE_NONE = 0, GAMMA_SCALE_POWER = 1, GAMMA_SCALE_LOG = 2 };

// What a gamma instance saves and its panel edits: the curve, its value and
// the range the result is stretched over.
struct GammaSettings {
  int scalingtype = GAMMA_SCALE_NONE;
  double gammavalue = 0.45;
  double minscale = 0.0;
  double maxscale = 1.0;
};

class GammaFilterInstance : public ImageFilterInstance {
 public:
  GammaFilterInstance();
  ~GammaFilterInstance() override;
  GammaFilterInstance(const GammaFilterInstance &) = delete;
  GammaFilterInstance &operator=(const GammaFilterInstance &) = delete;

  void copy(const ImageFilterInstance &) override {}
  void save(const SaveState &state) override;
  void load(const LoadState &state) override;
  int flags() override { return 0; }
  void process(const HostFilterAccess *access) override;
  const char *describe() override { return "KV Halcyra Gamma"; }
  // Opens the gamma panel; OK applies what it holds.
  void options() override;

  // One colour byte through the curve.
  unsigned char map_byte(unsigned char byte) const;

  // Takes the option panel's edited copy of the settings on OK, whole.
  void apply_options(const GammaSettings &edited) { settings = edited; }

  GammaSettings settings;
};
