// A stand-in host for the plug-ins' tests: a scene built in code whose
// services the module's globals are bound to, and text and binary states.
#pragma once

#include <string>
#include <vector>

#include "foundation/host_globals.h"
#include "host/module/standin_host.h"
#include "host/scene/memory_states.h"

class PluginHost {
 public:
  PluginHost() {
    reset_host_globals();
    acquire_host_globals(StandinHost::global_func());
  }
  ~PluginHost() { reset_host_globals(); }

  // Adds an item and returns its index in the scene.
  size_t add(SceneItemKind kind, const std::string &name) {
    int index = 0;
    for (const SceneItem &item : host.scene.items)
      if (item.kind == kind) ++index;
    SceneItem item;
    item.kind = kind;
    item.name = name;
    item.id = scene_item_id(kind, index);
    host.scene.items.push_back(item);
    return host.scene.items.size() - 1;
  }
  // A constant channel (0-2 position, 3-5 heading, pitch, bank in radians).
  void set(size_t item, int channel, double value) {
    host.scene.items[item].channels[channel].keys = {{0.0, value}};
  }
  HostItemID id(size_t item) const { return host.item_id(host.scene.items[item]); }

  StandinHost host;
};

// Passes an instance's settings into another through the text or the
// binary encoding, as a host does when it saves a scene and loads it again.
template <class Instance>
void round_trip(Instance &from, Instance &to, bool binary) {
  if (binary) {
    BinaryStateBuffer bytes;
    from.save(bytes.save_state());
    to.load(bytes.load_state());
  } else {
    TextStateBuffer text;
    from.save(text.save_state());
    TextStateBuffer in(text.lines());
    to.load(in.load_state());
  }
}
