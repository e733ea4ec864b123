// The cloud pixel filter: the scene's clouds (cloud layers), saved with the
// scene, prepared for each render, following the camera, and composited
// over every pixel whose camera ray crosses them, together with the air's
// haze behind and in front of them. trace_ray gives the same compositing
// along any ray to the shaders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/instance_bases.h"
#include "foundation/ptr_list.h"
#include "plugins/cloud/cloud_layer.h"
#include "sdk/host_access.h"

// What a cloud filter saves and its panel edits: its clouds in panel
// order. A cloud taken from the instance names its place in the instance's
// list when the copy was made, so that OK keeps that cloud's render data;
// a cloud added in the panel names none (-1).
struct CloudFilterSettings {
  struct Cloud {
    CloudSettings settings;
    int32_t layer = -1;
  };
  std::vector<Cloud> clouds;
};

class CloudFilterInstance : public PixelFilterInstance {
 public:
  CloudFilterInstance();
  ~CloudFilterInstance() override;
  CloudFilterInstance(const CloudFilterInstance &) = delete;
  CloudFilterInstance &operator=(const CloudFilterInstance &) = delete;

  void copy(const PixelFilterInstance &) override {}
  void save(const SaveState &state) override;
  void load(const LoadState &state) override;
  void init() override;
  void cleanup() override;
  void new_time(int frame, double time) override;
  int flags() override {
    return static_cast<int>(HOST_PIXEL_FILTER_RAYS | HOST_BUFFER_BIT(HOST_BUFFER_DEPTH));
  }
  void process(const HostPixelAccess *access) override;
  const char *describe() override { return "KV Halcyra Cloud"; }
  const HostItemID *use_items() override;
  void change_id(const HostItemID *id_pairs) override;
  // Opens the cloud panel on a copy of the settings; OK takes the edited
  // copy whole.
  void options() override;

  // Composites this instance's clouds along a ray (world axes; length -1 is
  // to infinity). Returns 1 when the ray met a cloud: colour is then the
  // light arriving at the origin from the colour behind, and transmission
  // is multiplied by the clouds' transmission. Returns 0 and leaves both
  // alone otherwise. Safe to call from several threads at once.
  virtual int trace_ray(const double origin[3], const double direction[3], double length,
                        double colour[3], double transmission[3]);

  // A copy of the settings: every cloud's, naming its place in `layers`.
  CloudFilterSettings settings() const;
  // Takes an edited copy on OK, whole: the clouds become the copy's, in
  // its order. A cloud that names a layer of the list (each layer once)
  // is that layer with the edited settings, its render data kept (a live
  // lighting object gets the new parameters, a new grid rebuilds them);
  // any other cloud is a new layer. Layers no cloud names are destroyed.
  void apply_options(const CloudFilterSettings &edited);
  // Renames the cloud at that place of the list at once (a panel's rename
  // survives its cancel); a place outside the list changes nothing.
  void rename_cloud(int32_t layer, const std::string &name);

  double camera_position[3] = {0, 0, 0};
  double camera_right[3] = {1, 0, 0}, camera_up[3] = {0, 1, 0}, camera_forward[3] = {0, 0, 1};
  double zoom = 1.0;
  double aspect = 1.0;
  int32_t frame_width = 0, frame_height = 0;
  HostItemID camera = HOST_ITEM_NONE;
  double time = 0.0;
  int32_t ready = 0;
  std::vector<std::unique_ptr<CloudLayer>> layers;

 private:
  // Composites along the ray; distance -1 is to infinity. Returns whether
  // any cloud was met.
  bool composite(const double origin[3], const double direction[3], double distance,
                 double colour[3], double transmission[3]) const;
};

// Every live cloud filter instance, in creation order. Readers may walk it
// from several threads at once with each_instance (the cursor of PtrList is
// not touched).
class CloudFilterList : public PtrList {
 public:
  template <class F>
  void each_instance(F f) const {
    for (PtrListNode *n = head_; n; n = n->next) f(static_cast<CloudFilterInstance *>(n->item));
  }
};
extern CloudFilterList cloud_filter_instances;
