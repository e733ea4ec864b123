// Floatwise: an item-motion plug-in that makes an item float and bob on the
// ocean surface of the scene's first ocean displacement instance, and that
// records the floating motion over the scene's frames into a motion file in
// the host's "LWMO" text form.
#pragma once

#include "foundation/instance_bases.h"
#include "foundation/param_value.h"
#include "plugins/plugin_values.h"

class FloatwiseInstance;

// The instance whose option panel was opened last.
extern FloatwiseInstance *current_floatwise_instance;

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

  // Takes the option panel's copies of the three values on OK (the
  // instance owns them afterwards; none keeps a value as it is).
  void apply_options(ParamValue *basesize_copy, ParamValue *changeposition_copy,
                     ParamValue *changerotation_copy);

  // Records the item's floating motion over the scene's frames. The key
  // lines carry each frame number, as the host's motion loader reads them.
  // Returns 1 when a file was written to its end, else 0 (the reason goes
  // to the host's messages: no ocean, a frame step that is not positive, a
  // file that cannot be opened; a cancelled recording keeps the keys
  // written so far).
  int record_motion_file(const char *path);

  OwnedValue basesize, changeposition, changerotation;
};
