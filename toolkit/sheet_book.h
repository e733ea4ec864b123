// The notebook of a panel's body: sheet grid pages shown one at a time,
// with an optional tab bar to switch between them.
#pragma once

#include "foundation/item_lists.h"
#include "toolkit/sheet_grid.h"
#include "toolkit/tab_bar.h"

class SheetBook : public Control {
 public:
  explicit SheetBook(Control *parent = nullptr);
  ~SheetBook() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  virtual void refresh();
  virtual void show_selected_page();
  virtual void paint();
  virtual void layout(const Size &size);

  // A new grid page, numbered and named "Sheet <n>", with its tab.
  SheetGrid *add_grid_page();
  // The same for a page made by the caller.
  SheetGrid *add_page(SheetGrid *page);
  void select_page(SheetGrid *page);
  void select_page_index(int32_t index);
  SheetGrid *current_page() const { return current_; }
  SheetGrid *page_at(int32_t index);
  int32_t page_count() const { return pages_.count(); }
  const Rect &page_area() const { return page_area_; }
  TabBar *tab_bar() const { return tab_bar_; }
  void set_tab_bar_shown(bool shown);

 private:
  TabBar *tab_bar_;
  Rect page_area_;
  NamedItemList pages_;  // the pages' records, owned by the pages
  SheetGrid *current_ = nullptr;
  uint8_t tab_bar_shown_ = 0;
};
