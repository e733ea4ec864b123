/*
 * Keeps a set of SheetGrid pages in one area and shows the chosen one, with an optional strip of
 * tabs above it. add_page() numbers, names and hides a new page; a tab choice arrives in
 * on_event(), which selects the page and posts a notice to the listener. layout() works out
 * page_area_ and hands it to the hidden pages too, so a page already has the right size when it is
 * shown.
 */
#include "toolkit/sheet_book.h"

#include <cstdio>

namespace {
const int32_t kTabBarHeight = 17;
}

SheetBook::SheetBook(Control *parent) : Control(parent), tab_bar_(new TabBar(this, 0, 17)) {
  tab_bar_->selected_text_colour = PAL_HIGHLIGHT;
  tab_bar_->text_colour = PAL_TEXT;
  tab_bar_->set_hidden(1);
}

SheetBook::~SheetBook() {
  while (pages_.next(1)) pages_.remove_current();
}

void SheetBook::set_tab_bar_shown(bool shown) {
  tab_bar_shown_ = shown ? 1 : 0;
  tab_bar_->set_hidden(shown ? 0 : 1);
  // Showing or hiding the tabs moves the top of page_area_, so the pages must be laid out again
  // before the redraw.
  layout(Size{rect_.width(), rect_.height()});
  refresh();
}

SheetGrid *SheetBook::add_grid_page() { return add_page(new SheetGrid(this)); }

SheetGrid *SheetBook::add_page(SheetGrid *page) {
  if (!page) return nullptr;
  if (page->parent() != this) page->set_parent(this);
  GridPage &record = page->page();
  // Numbers count from 1 and tabs from 0: the third page becomes "Sheet 3" and has tab 2, which is
  // why select_page() subtracts 1.
  record.number = pages_.count() + 1;
  char name[32];
  std::snprintf(name, sizeof name, "Sheet %d", int(record.number));
  record.name.assign(name);
  pages_.append(&record);
  page->set_rect(page_area_);
  page->set_hidden(1);
  tab_bar_->add_tab(name);
  return page;
}

SheetGrid *SheetBook::page_at(int32_t index) {
  GridPage *record = index >= 0 ? static_cast<GridPage *>(pages_.at(index)) : nullptr;
  return record ? record->grid : nullptr;
}

void SheetBook::select_page(SheetGrid *page) {
  if (current_) current_->set_hidden(1);
  GridPage *record =
      page ? static_cast<GridPage *>(pages_.find_by_name(page->page().name)) : nullptr;
  if (!record) return;
  current_ = record->grid;
  current_->set_hidden(0);
  tab_bar_->select(record->number - 1);
}

void SheetBook::select_page_index(int32_t index) {
  if (SheetGrid *page = page_at(index)) select_page(page);
}

void SheetBook::show_selected_page() {
  select_page_index(tab_bar_->selection());
  if (listener_)
    listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_PAGE_CHANGED);
}

void SheetBook::refresh() {
  mark_for_redraw();
  invalidate();
}

void SheetBook::layout(const Size &size) {
  const int32_t w = size.width, h = size.height;
  const int32_t t = tab_bar_shown_ ? kTabBarHeight : 0;
  tab_bar_->set_rect(Rect(0, 0, w - 2, t));
  // With tabs shown, a 200 by 100 book gives Rect(1, 18, 198, 98), which leaves one pixel on each
  // side for the border that paint() draws. With tabs hidden the top is 1.
  page_area_ = w > 0 && h > 0 ? Rect(1, t + 1, w - 2, h - 2) : Rect();
  for (int32_t i = 0; i < pages_.count(); ++i)
    if (SheetGrid *page = page_at(i)) page->set_rect(page_area_);
}

void SheetBook::paint() {
  const int32_t w = rect_.width(), h = rect_.height();
  draw_box(Rect(0, 0, w - 1, h - 1), PAL_BACKGROUND);
  const int32_t top = tab_bar_shown_ ? kTabBarHeight : 0;
  draw_border(Rect(0, top, w - 1, h - 1), 1);
}

int32_t SheetBook::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  if (result) return result;
  switch (type) {
    case EV_PAINT:
      paint();
      return 1;
    case EV_RESIZED:
      layout(*reinterpret_cast<const Size *>(a));
      return 1;
    case EV_SELECT_PAGE:
      show_selected_page();
      return 1;
    case EV_NOTIFY:
      if (a == reinterpret_cast<EventArg>(tab_bar_)) {
        if (b == NOTIFY_TAB_SELECTED) show_selected_page();
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}
