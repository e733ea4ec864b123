/*
 * Divides the scene's lights between two list boxes and moves an entry across when its list
 * reports a pick. The constructor fills the available list from the host, set_active_lights() then
 * takes the cloud's lights out of it, and get_active_lights() reads the result back. Each entry
 * carries its light's id as item data, so lights are matched by id and names serve for display
 * alone.
 */
#include "panels/light_selector_dialog.h"

const char *const kUnnamedLight = "(unnamed light)";

namespace {

// Moves the top left corner to (x, y) and keeps the size the control already has.
void place(Control *c, int32_t x, int32_t y) {
  Rect r;
  c->get_rect(&r);
  r.offset(x - r.left, y - r.top);
  c->set_rect(r);
}

void *as_data(HostItemID id) { return reinterpret_cast<void *>(id); }
HostItemID as_id(void *data) { return reinterpret_cast<HostItemID>(data); }

void redraw_list(HostListControl *list) {
  list->mark_for_redraw();
  list->redraw_host();
}

// The index of the first entry with this id, or -1 when the list has none.
int32_t find_data(HostListControl *list, HostItemID id) {
  for (int32_t i = 0; i < list->item_count(); ++i)
    if (as_id(list->item_data(i)) == id) return i;
  return -1;
}

}  // namespace

LightSelectorDialog::LightSelectorDialog(HostGlobalFunc lookup) : Panel(lookup) {
  set_title("Light Selector");
  set_rect(Rect(0, 0, 349, 199));
  // With neither lookup function items_ stays null: the available list is then empty and names
  // fall back to the placeholder.
  HostGlobalFunc global = lookup ? lookup : global_lookup;
  if (global) items_ = static_cast<const HostItemInfo *>(global(HOST_SERVICE_ITEM_INFO, 0));
  available_ = new HostListBox(this, 7, 150);
  active_ = new HostListBox(this, 7, 150);
  place(available_, 10, 30);
  place(active_, 200, 30);
  available_label_ = new TextLabel(this, "Available lights:", PAL_TEXT);
  active_label_ = new TextLabel(this, "Active lights for this cloud:", PAL_TEXT);
  available_label_->set_rect(Rect(10, 5, 10 + text_width(available_label_->text()), 24));
  active_label_->set_rect(Rect(200, 5, 200 + text_width(active_label_->text()), 24));
  if (items_ && items_->first && items_->next) {
    for (HostItemID light = items_->first(HOST_ITEM_LIGHT, HOST_ITEM_NONE); light;
         light = items_->next(light)) {
      const int32_t index = available_->add_item(light_name(light));
      available_->set_item_data(index, as_data(light));
    }
  }
}

const char *LightSelectorDialog::light_name(HostItemID id) const {
  const char *name = items_ && items_->name ? items_->name(id) : nullptr;
  return name && *name ? name : kUnnamedLight;
}

void LightSelectorDialog::set_active_lights(const std::vector<HostItemID> &ids) {
  active_->clear_items();
  for (HostItemID id : ids) {
    // A null id gets no entry, so get_active_lights() can return fewer ids than were given here.
    if (!id) continue;
    const int32_t index = active_->add_item(light_name(id));
    active_->set_item_data(index, as_data(id));
    // By id: two lights may share a name.
    const int32_t there = find_data(available_, id);
    // A light missing from the available list still becomes active; there is just nothing to take
    // out.
    if (there >= 0) available_->remove_item(there);
  }
  redraw_list(available_);
  redraw_list(active_);
}

void LightSelectorDialog::get_active_lights(std::vector<HostItemID> *ids) {
  ids->clear();
  for (int32_t i = 0; i < active_->item_count(); ++i) ids->push_back(as_id(active_->item_data(i)));
}

void LightSelectorDialog::move_picked(HostListBox *from, HostListBox *to) {
  const int32_t picked = from->selected_index();
  // A notification can come with no entry selected, and then nothing moves.
  if (picked < 0 || picked >= from->item_count()) return;
  TextString name;
  // Name and data are fetched before the removal, after which the index no longer refers to this
  // entry.
  from->item_text(picked, &name);
  void *data = from->item_data(picked);
  from->remove_item(picked);
  const int32_t index = to->add_item(name.text() ? name.text() : kUnnamedLight);
  to->set_item_data(index, data);
  redraw_list(from);
  redraw_list(to);
}

int32_t LightSelectorDialog::on_event(uint32_t type, EventArg a, EventArg b) {
  if (type == EV_NOTIFY && b == NOTIFY_HOST_EVENT) {
    if (a == reinterpret_cast<EventArg>(available_)) {
      move_picked(available_, active_);
      return 1;
    }
    if (a == reinterpret_cast<EventArg>(active_)) {
      move_picked(active_, available_);
      return 1;
    }
  }
  return Panel::on_event(type, a, b);
}
