// Floatwise: an item-motion plug-in that makes an item float and bob on the
// ocean surface of the scene's first ocean displacement instance, and that
// records the floating motion over the scene's frames into a motion file in
// the host's "LWMO" text form.
#pragma once

#include <utility>

#include "foundation/instance_bases.h"
#include "foundation/param_value.h"
#include "plugins/plugin_values.h"

class FloatwiseInstance;

// The instance whose option panel was opened last.
extern FloatwiseInstance *current_floatwise_instance;

// What a Floatwise instance saves and its panel edits: the size of the
// floating base and whether the position and the rotation follow the waves.
struct FloatwiseSettings {
  SettingValue basesize{new_constant_value(10000.0)};
  SettingValue changeposition{new_constant_value(1.0)};
  SettingValue changerotation{new_constant_value(1.0)};
};

class FloatwiseInstance : public ItemMotionInstance {
 public:
  explicit FloatwiseInstance(HostItemID item);
  FloatwiseInstance(const FloatwiseInstance &) = delete;
  FloatwiseInstance &operator=(const FloatwiseInstance &) = delete;

  void copy(const ItemMotionInstance &) override {}
  void save(const SaveState &state) override;
  void load(const LoadState &state) override;
  void evaluate(const HostItemMotionAccess *access) override;
  const char *describe() override { return "KV Floatwise"; }
  const HostItemID *use_items() override;
  void change_id(const HostItemID *id_pairs) override;
  // Makes this the instance whose motion the panel records and opens the
  // Floatwise panel; OK applies what it holds.
  void options() override;

  // Takes the option panel's edited copy of the settings on OK, whole.
  void apply_options(FloatwiseSettings edited) { settings = std::move(edited); }

  // Records the item's floating motion over the scene's frames. The key
  // lines carry each frame number, as the host's motion loader reads them.
  // Returns 1 when a file was written to its end, else 0 (the reason goes
  // to the host's messages: no ocean, a frame step that is not positive, a
  // file that cannot be opened; a cancelled recording keeps the keys
  // written so far).
  int record_motion_file(const char *path);

  FloatwiseSettings settings;
};
