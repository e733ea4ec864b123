// The abstract bases of the plug-in instances, one per host plug-in class.
// The host's callbacks reach their virtual operations through the server
// adapters; the order of the operations is fixed.
#pragma once

#include "sdk/host_handlers.h"

// Every operation is pure, so a concrete displacement must supply them all before it can be
// created. The virtual destructor lets an owner delete it through this base.
class DisplacementInstance {
 public:
  // A subclass has to pass the item id on, since there is no default constructor; explicit keeps a
  // bare id from converting to an instance.
  explicit DisplacementInstance(HostItemID item) : item_id(item) {}
  virtual ~DisplacementInstance() = default;
  // Takes the settings of source.
  virtual void copy(const DisplacementInstance &source) = 0;
  virtual void save(const SaveState &state) = 0;
  virtual void load(const LoadState &state) = 0;
  virtual void new_time(int frame, double time) = 0;
  virtual int flags() = 0;
  virtual void evaluate(HostDisplacementAccess *access) = 0;
  virtual const char *describe() = 0;
  virtual const HostItemID *use_items() = 0;
  virtual void change_id(const HostItemID *id_pairs) = 0;
  virtual void options() = 0;

  HostItemID item_id;  // the displaced object
};

// Holds no item id, unlike DisplacementInstance, and adds init and cleanup as operations separate
// from construction and destruction.
class ShaderInstance {
 public:
  virtual ~ShaderInstance() = default;
  virtual void copy(const ShaderInstance &source) = 0;
  virtual void save(const SaveState &state) = 0;
  virtual void load(const LoadState &state) = 0;
  virtual void init() = 0;
  virtual void cleanup() = 0;
  virtual void new_time(int frame, double time) = 0;
  virtual int flags() = 0;
  virtual void evaluate(HostShaderAccess *access) = 0;
  virtual const char *describe() = 0;
  virtual const HostItemID *use_items() = 0;
  virtual void change_id(const HostItemID *id_pairs) = 0;
  virtual void options() = 0;
};

// Differs from the shader base in taking its access record as const and in giving the two item
// operations default bodies.
class PixelFilterInstance {
 public:
  virtual ~PixelFilterInstance() = default;
  virtual void copy(const PixelFilterInstance &source) = 0;
  virtual void save(const SaveState &state) = 0;
  virtual void load(const LoadState &state) = 0;
  virtual void init() = 0;
  virtual void cleanup() = 0;
  virtual void new_time(int frame, double time) = 0;
  virtual int flags() = 0;
  virtual void process(const HostPixelAccess *access) = 0;
  virtual const char *describe() = 0;
  // No items by default.
  virtual const HostItemID *use_items() { return nullptr; }
  // Does nothing, which matches the null from use_items. A subclass that stores item ids should
  // override both, or its stored ids stay as they were when the host changes them.
  virtual void change_id(const HostItemID *id_pairs) {}
  virtual void options() = 0;
};

// Has no new_time, init, cleanup or item operations, so a subclass cannot count on being told of
// any of these through this base.
class ImageFilterInstance {
 public:
  virtual ~ImageFilterInstance() = default;
  virtual void copy(const ImageFilterInstance &source) = 0;
  virtual void save(const SaveState &state) = 0;
  virtual void load(const LoadState &state) = 0;
  virtual int flags() = 0;
  virtual void process(const HostFilterAccess *access) = 0;
  virtual const char *describe() = 0;
  virtual void options() = 0;
};

class ItemMotionInstance {
 public:
  explicit ItemMotionInstance(HostItemID item) : item_id(item) {}
  virtual ~ItemMotionInstance() = default;
  // item_id is public but is not a setting: a copy that also took it from source would tie this
  // instance to the other item.
  virtual void copy(const ItemMotionInstance &source) = 0;
  virtual void save(const SaveState &state) = 0;
  virtual void load(const LoadState &state) = 0;
  virtual void evaluate(const HostItemMotionAccess *access) = 0;
  virtual const char *describe() = 0;
  virtual const HostItemID *use_items() = 0;
  virtual void change_id(const HostItemID *id_pairs) = 0;
  virtual void options() = 0;

  HostItemID item_id;  // the moved item
};
