// The modal "Light Selector" dialog: the scene's lights in two lists,
// those available and those that light a cloud; a pick moves a light from
// one list to the other.
#pragma once

#include <vector>

#include "sdk/host_services.h"
#include "toolkit/host_list_control.h"
#include "toolkit/panel.h"
#include "toolkit/text_label.h"

class LightSelectorDialog : public Panel {
 public:
  explicit LightSelectorDialog(HostGlobalFunc lookup);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;

  // Lights of these ids (0 skipped) become the active ones, in order.
  void set_active_lights(const std::vector<HostItemID> &ids);
  void get_active_lights(std::vector<HostItemID> *ids);

  HostListBox *available() const { return available_; }
  HostListBox *active() const { return active_; }

 private:
  // Moves the picked entry of one list to the end of the other.
  void move_picked(HostListBox *from, HostListBox *to);
  const char *light_name(HostItemID id) const;

  const HostItemInfo *items_ = nullptr;
  HostListBox *available_;
  HostListBox *active_;
  TextLabel *available_label_;
  TextLabel *active_label_;
};

// What a list shows for a light whose name the host no longer gives.
extern const char *const kUnnamedLight;
