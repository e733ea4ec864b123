/*
 * Keeps the rows of a list that the host draws and answers the host's questions about them. A row
 * lives at one index in three containers: items_ has its text and the owner's pointer, names_ the
 * text handed to the host, and states_ a word whose count is the row count. Adding, removing and
 * clearing must therefore treat all three alike. The static callbacks send events to the control
 * and its parent before they read the rows, so a handler can still change what the host is about
 * to see.
 */
#include "toolkit/host_list_control.h"

#include <cstring>

#include "toolkit/host_entry.h"

HostListControl::HostListControl(Control *parent, const char *type_name, int32_t host_width,
                                 int32_t visible_rows)
    : HostControl(parent, type_name) {
  // Any other type name gets the popup descriptor, which has no place for visible_rows, so that
  // argument is dropped there.
  if (std::strcmp(type_name, LWCTL_LIST_BOX_NAME) == 0) {
    descriptor_.list_box =
        LWListBoxDesc{LWDESC_LIST, host_width, visible_rows, 0, count_callback, name_callback};
  } else {
    descriptor_.popup = LWPopupDesc{LWDESC_LIST, host_width, count_callback, name_callback};
  }
}

HostListControl::~HostListControl() { clear_items(); }

void HostListControl::request_redraw() {
  mark_for_redraw();
  redraw_host();
}

int32_t HostListControl::add_item(const char *text) {
  // A null text is stored as an empty one, so a row exists for it and the indexes of the
  // containers stay in step.
  items_.append(new HostListItem(text ? text : ""));
  names_.append(new TextItem(text ? text : ""));
  states_.push_back(0);
  request_redraw();
  return item_count() - 1;
}

void HostListControl::clear_items() {
  // An item is taken off its list before it is deleted, so the list does not hold a freed pointer.
  // No redraw is requested here.
  while (void *item = items_.next(1)) {
    items_.remove_current();
    delete static_cast<HostListItem *>(item);
  }
  while (void *item = names_.next(1)) {
    names_.remove_current();
    delete static_cast<TextItem *>(item);
  }
  states_.clear();
}

int32_t HostListControl::item_count() { return int32_t(states_.size()); }

// Returns the number of rows left, not an index: removing row 1 of 5 answers 4. A bad index
// answers -1 and changes nothing.
int32_t HostListControl::remove_item(int32_t index) {
  if (index < 0 || index >= item_count()) return -1;
  // at() also makes the row the current one, which is what remove_current() then takes off.
  delete static_cast<HostListItem *>(items_.at(index));
  items_.remove_current();
  delete static_cast<TextItem *>(names_.at(index));
  names_.remove_current();
  states_.erase(states_.begin() + index);
  request_redraw();
  return item_count();
}

// With duplicate texts the lowest index is found.
int32_t HostListControl::find_item(const char *text) {
  if (!text) return -1;
  for (int32_t i = 0; i < item_count(); ++i)
    if (static_cast<HostListItem *>(items_.at(i))->name.compare(text) == 0) return i;
  return -1;
}

int32_t HostListControl::item_text(int32_t index, TextString *out) {
  if (index < 0 || index >= item_count()) return -1;
  if (out) out->assign(static_cast<HostListItem *>(items_.at(index))->name);
  return index;
}

void *HostListControl::item_data(int32_t index) {
  if (index < 0 || index >= item_count()) return nullptr;
  return static_cast<HostListItem *>(items_.at(index))->user_data;
}

// Answers 0 on success, not the index. The pointer is not owned: deleting the row leaves the data
// alone.
int32_t HostListControl::set_item_data(int32_t index, void *data) {
  if (index < 0 || index >= item_count()) return -1;
  static_cast<HostListItem *>(items_.at(index))->user_data = data;
  return 0;
}

// An empty list has no selection, whatever value the control still holds.
int32_t HostListControl::selected_index() { return item_count() == 0 ? -1 : int_value(); }

// The list callbacks are entries from the host (host_entry.h): a failure
// answers an empty list or an empty name.
int HostListControl::count_callback(void *user_data) {
  HostListControl *c = static_cast<HostListControl *>(user_data);
  if (!c) return 0;
  return host_entry(0, [&] {
    c->send_event(EV_HOST_LIST_COUNT, 0, 0);
    if (Control *p = c->parent())
      p->send_event(EV_NOTIFY, reinterpret_cast<EventArg>(c), NOTIFY_HOST_LIST_COUNT);
    return int(c->item_count());
  });
}

const char *HostListControl::name_callback(void *user_data, int index) {
  HostListControl *c = static_cast<HostListControl *>(user_data);
  if (!c) return "";
  return host_entry<const char *>("", [&]() -> const char * {
    c->send_event(EV_HOST_LIST_NAME, index, 0);
    if (Control *p = c->parent())
      p->send_event(EV_NOTIFY, reinterpret_cast<EventArg>(c), NOTIFY_HOST_LIST_NAME);
    // Checked after the events, because a handler may have shortened the list since the host chose
    // the index.
    if (index < 0 || index >= c->item_count()) return "";
    const char *name = static_cast<TextItem *>(c->names_.at(index))->name.text();
    return name ? name : "";
  });
}

// The host list is made 24 narrower than asked for: a width of 200 gives 176.
HostListBox::HostListBox(Control *parent, int32_t visible_rows, int32_t width)
    : HostListControl(parent, LWCTL_LIST_BOX_NAME, width - 24, visible_rows) {
  create("");
}

void HostListBox::insets(int32_t *l, int32_t *r, int32_t *t, int32_t *b) {
  *l = 5;
  *r = 5;
  *t = 26;
  *b = 5;
}
