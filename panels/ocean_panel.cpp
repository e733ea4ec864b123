/*
 * Edits a copy of the ocean settings through fixed rows and a tree of record rows, one header for
 * each kind of record. While edited, the copy is in panel form: the primary wind direction in
 * degrees and the lattice size as a choice index; edit() converts on the way in and settings() on
 * the way out. Adding, renaming and removing records arrive as events in on_event(). Record rows
 * borrow pointers into the copy's lists, so rows must be removed before those lists are replaced,
 * and the fixed rows bound again afterwards.
 */
#include "panels/ocean_panel.h"

#include <cstring>
#include <memory>

#include "foundation/help.h"
#include "foundation/host_globals.h"
#include "foundation/settings_io.h"
#include "panels/about_dialog.h"
#include "panels/copy_bounded.h"
#include "panels/envelope_editor_dialog.h"
#include "panels/panel_files.h"
#include "plugins/ocean/ocean_block.h"
#include "sdk/host_services.h"
#include "toolkit/file_dialog.h"
#include "toolkit/menu_item.h"
#include "toolkit/popup_list.h"

namespace {

// Both factors use pi cut to 3.1415926535. They are reciprocals of each other, so a direction
// passed through edit() and settings() comes back unchanged up to rounding.
const double kToDegrees = 57.29577951471995;
const double kToRadians = 0.017453292519444445;

// The directory that Load and Save start in, shared by every ocean panel:
// filled once from the host's "Content" (else "Install") directory.
const size_t kDirectoryChars = 250;
char preset_directory[kDirectoryChars + 1] = {0};
bool preset_directory_known = false;

const char kClipboardName[] = "oceancopyfile.txt";

template <class T>
EventArg as_arg(T *p) {
  return reinterpret_cast<EventArg>(p);
}

// The toolkit's lookup is preferred, with the host's own function as the fallback while the former
// is unset.
HostGlobalFunc lookup_function() { return global_lookup ? global_lookup : host_global_func; }

// An empty path counts as no directory, so callers have only null to test for.
const char *host_directory(const char *kind) {
  HostGlobalFunc global = lookup_function();
  const char *dir = host_directory_path(kind, global);
  return dir && *dir ? dir : nullptr;
}

// Load and Save: a preset file, starting in the shared directory.
FileRequest preset_request(const char *title) {
  FileRequest request;
  request.title = title;
  request.pattern = "*.hcr";
  // The request refers to the shared buffer and flag instead of copying them, so a folder stored
  // through one request is there for the next, from whichever panel it comes.
  request.folder = preset_directory;
  request.folder_size = sizeof preset_directory;
  request.folder_known = &preset_directory_known;
  return request;
}

void make_button(LabelButton *&button, Control *parent, const char *label, int32_t left,
                 int32_t right, int32_t top, int32_t bottom) {
  button = new LabelButton(parent);
  button->label1.assign(label);
  button->style = 3;
  button->set_rect(Rect(left, top, right, bottom));
  // The parent is the listener, so a click reaches the panel's on_event() as EV_NOTIFY with the
  // button's address in the first argument.
  button->set_listener(parent);
}

// The record of the row's kind and its current edits, for Save and Copy.
template <class Kind>
void save_row_edits(const SaveState &state, OceanRecordRow *base) {
  using RowKind = OceanRowKind<Kind>;
  // A row of another kind, or one with no record yet, writes nothing.
  auto *row = dynamic_cast<typename RowKind::Row *>(base);
  if (!row || !row->record) return;
  // The row's edits go into a temporary copy, so Save and Copy leave the panel's record untouched;
  // on_ok() is where the edits are read back into the records themselves.
  typename Kind::Record edited(*row->record);
  edited.set_name(row->text() ? row->text() : "");
  RowKind::read(row, &edited);
  write_ocean_record(state, Kind::keyword, edited);
}

// Visits the kinds in the order of the panel's group headers.
template <class Visit>
void for_each_header_kind(Visit &&visit) {
  // The rank is also the index into headers_, so creating headers and filling them use the same
  // numbering.
  for_each_ocean_kind_by([](auto kind) { return decltype(kind)::panel_rank; }, visit);
}

}  // namespace

// ---- group headers ----

OceanGroupHeader::OceanGroupHeader(Control *grid, const char *label, const char *entry,
                                   uint32_t command)
    : TreeLabel(grid), command_(command) {
  set_text(label);
  set_selectable(0);
  NamedItemList *menu = new NamedItemList();
  menu->append(new MenuItem(entry));
  attach_popup(menu);
}

void OceanGroupHeader::on_menu_chosen() {
  Control *panel = parent();
  // The header sits in the grid, the grid in the book and the book in the panel, so two steps up
  // from parent() reach the panel. Another level of nesting would need another step here.
  for (int i = 0; i < 2 && panel; ++i) panel = panel->parent();
  // The zero arguments mean that there is no source row, so the new record starts from its
  // defaults and not from a copy.
  if (panel) panel->send_event(command_, 0, 0);
}

// ---- construction ----

OceanDisplacementPanel::OceanDisplacementPanel(HostGlobalFunc lookup) : Panel(lookup) {
  set_title("KV Halcyra Ocean Displacement");
  const Rect area(0, 0, 400, 400);
  set_rect(area);
  const int32_t w = area.width(), h = area.height();
  make_button(help_, this, "Help", w - 189, w - 114, h - 24, h - 8);
  make_button(about_, this, "About", w - 288, w - 213, h - 24, h - 8);
  make_button(paste_, this, "Paste", w - 90, w - 15, h - 61, h - 45);
  make_button(copy_, this, "Copy", w - 189, w - 114, h - 61, h - 45);
  make_button(save_, this, "Save", w - 289, w - 214, h - 61, h - 45);
  make_button(load_, this, "Load", w - 388, w - 313, h - 61, h - 45);

  book_ = new SheetBook(this);
  book_->set_rect(Rect(10, 10, w - 20, h - 75));
  grid_ = new TreeSheetGrid(book_);
  book_->add_page(grid_);
  book_->select_page(grid_);
  grid_->add_column(200);
  grid_->add_column(50);
  grid_->set_style(2);

  using P = OceanDisplacementPanel;
  using Spec = RowSpec<P>;
  const RowOrder first = RowOrder::early, last = RowOrder::late;
  // In caption order. The switches, the choice and the number rows are
  // made first, then the value rows, the distance cutoff last (the order
  // the rows are reached by Tab).
  static const Spec rows[] = {
      Spec("Disabled", slot<&P::disabled_row_>()).made(first),
      Spec("World coordinates", slot<&P::world_row_>()).made(first),
      Spec("Wave complexity", slot<&P::complexity_>()).made(first),
      Spec("Distance cutoff", slot<&P::cutoff_row_>(), at_least(0, 10000000), "m", 1.0).made(last),
      Spec("Small lattice spacing", slot<&P::small_spacing_>(), {}, nullptr, 0.01).made(first),
      Spec("large lattice spacing", slot<&P::large_spacing_>(), {}, nullptr, 0.01).made(first),
      {"Wind speed", slot<&P::wind_speed_row_>(), {}, "m/s", 0.01},
      Spec("Wind direction", slot<&P::wind_direction_row_>(), {}, "deg", 0.1).shown_in("deg"),
      {"Glassiness", slot<&P::glassiness_row_>(), clamped(0, 1000), "m", 0.01},
      {"Linear rescale", slot<&P::rescale_row_>(), {}, nullptr, 0.01},
      {"Reference time", slot<&P::reference_time_row_>(), {}, "s", 0.01},
      Spec("Random seed (small)", slot<&P::small_seed_>(), {}, nullptr, 1.0).made(first),
      Spec("Random seed (large)", slot<&P::large_seed_>(), {}, nullptr, 1.0).made(first),
      Spec("Round surface", slot<&P::round_row_>()).made(first),
      Spec("Surface radius", slot<&P::radius_row_>(), clamped(1.0, 10000000), "m", 1.0).child(),
      Spec("Looping", slot<&P::loop_row_>()).made(first),
      Spec("Loop period", slot<&P::period_row_>(), clamped(0, 10000000), "s", 1.0).child(),
  };
  // captions_ and controls_ are filled side by side; setting() relies on a caption and its control
  // having the same index.
  build_tree_rows(*this, grid_, rows, this, &captions_, &controls_);
  static const char *const sizes[] = {"128", "256", "512", "1024"};
  for (int i = 0; i < 4; ++i) {
    complexity_->popup()->add_item(sizes[i]);
    // The item data is the index 0 to 3, the form in which edit() puts the lattice size into the
    // copy.
    complexity_->popup()->set_item_data(i, i);
  }
  complexity_->set_listener(this);

  for_each_header_kind([this](auto kind) {
    using Kind = decltype(kind);
    using RowKind = OceanRowKind<Kind>;
    headers_[Kind::panel_rank] =
        new OceanGroupHeader(grid_, RowKind::header, RowKind::add_entry, RowKind::add_command);
  });
  // The headers follow the captions in column 0, so the number of captions is the first free grid
  // row.
  const int32_t first_header = static_cast<int32_t>(captions_.size());
  for (int k = 0; k < kOceanKindCount; ++k) {
    grid_->set_cell(first_header + k, 0, headers_[k]);
    grid_->expand(headers_[k]);
  }
  // Connects the rows to the default settings, so that none is left without a variable before
  // edit() is called.
  rebind_settings();
}

OceanDisplacementPanel::~OceanDisplacementPanel() {
  // The rows go with the panel's own destruction; the records with the
  // copy of the settings.
}

// ---- the edited copy ----

void OceanDisplacementPanel::rebind_settings() {
  // Needed after each replacement of settings_: the plain members keep their addresses, but the
  // value objects behind get() may be new ones, and the rows must also show the new numbers.
  OceanSettings &s = settings_;
  disabled_row_->bind(&s.disabled);
  world_row_->bind(&s.world_coordinates);
  complexity_->bind(&s.primary.lattice_size);
  cutoff_row_->attach(s.distance_cutoff.get());
  small_spacing_->bind(&s.primary.small_lattice_spacing);
  large_spacing_->bind(&s.primary.large_lattice_spacing);
  wind_speed_row_->attach(s.wind_speed.get());
  wind_direction_row_->attach(s.wind_direction.get());
  glassiness_row_->attach(s.glassiness.get());
  rescale_row_->attach(s.linear_rescale.get());
  reference_time_row_->attach(s.reference_time.get());
  small_seed_->bind(&s.primary.random_seed_small);
  large_seed_->bind(&s.primary.random_seed_large);
  round_row_->bind(&s.environment.surface_type_flag);
  radius_row_->bind(&s.environment.radius_of_surface);
  loop_row_->bind(&s.environment.time_periodic_flag);
  period_row_->bind(&s.environment.time_period);
}

void OceanDisplacementPanel::edit(const OceanSettings &settings) {
  // The old rows go first, because removing a row erases its record from settings_ through the
  // pointer the row holds. After the assignment those pointers would be stale.
  clear_all_rows();
  settings_ = settings;
  osmira::PrimaryWaveParams &p = settings_.primary;
  // This is the angle inside the primary wave parameters. The "Wind direction" row is attached to
  // the separate animatable value, which is not converted here.
  p.wind_direction *= kToDegrees;
  const int32_t size = p.lattice_size;
  // A size turns into its place in the choice: 512 becomes 2, and settings() makes it 512 again. A
  // size not offered, such as 300, becomes 0 and so returns as 128.
  p.lattice_size = size == 256 ? 1 : size == 512 ? 2 : size == 1024 ? 3 : 0;
  rebind_settings();
  for_each_header_kind([&](auto kind) {
    using Kind = decltype(kind);
    for (auto *record : Kind::list(settings_)) add_row_for<Kind>(record);
  });
}

OceanSettings OceanDisplacementPanel::settings() const {
  // The conversion is done on a copy, so the panel stays in its own form and this can be called
  // repeatedly.
  OceanSettings out = settings_;
  static const int32_t sizes[] = {128, 256, 512, 1024};
  const int32_t index = out.primary.lattice_size;
  out.primary.lattice_size = index >= 1 && index <= 3 ? sizes[index] : 128;
  out.primary.wind_direction *= kToRadians;
  return out;
}

RowControl *OceanDisplacementPanel::setting(const char *caption) const {
  // Captions are compared exactly, case included, and the first match wins.
  for (size_t i = 0; i < captions_.size(); ++i)
    if (captions_[i]->text() && std::strcmp(captions_[i]->text(), caption) == 0)
      return controls_[i];
  return nullptr;
}

template <class Kind>
void OceanDisplacementPanel::add_row_for(typename Kind::Record *record) {
  using RowKind = OceanRowKind<Kind>;
  auto *row = new typename RowKind::Row(grid_);
  row->set_text(record->name() ? record->name() : "");
  RowKind::fill(row, record);
  // The row only borrows the record; the list in settings_ owns it and must keep it for as long as
  // the row exists.
  row->record = record;
  headers_[Kind::panel_rank]->add_child(row);
}

// ---- record commands ----

namespace {

// The smallest n from 1 whose name no record of the list has.
template <class List>
TextString first_free_name(const List &list, const char *format) {
  char name[kFixedLineBytes];
  int n = 1;
  // A clash raises n and starts again at the head of the list, because a record already passed may
  // have the new name. With numbers 1 and 2 taken the result is 3, in whatever order they stand;
  // with 1 and 3 taken it is 2.
  for (bool again = true; again;) {
    again = false;
    std::snprintf(name, sizeof name, format, n);
    for (const auto *r : list)
      if (r->name() && std::strcmp(r->name(), name) == 0) {
        ++n;
        again = true;
        break;
      }
  }
  return TextString(name);
}

template <class List>
bool name_taken(const List &list, const void *own, const char *name) {
  // The record being renamed is skipped, so keeping its own name is no clash. A missing name
  // compares as an empty one.
  for (const auto *r : list)
    if (r != own && std::strcmp(r->name() ? r->name() : "", name) == 0) return true;
  return false;
}

}  // namespace

void OceanDisplacementPanel::add_record(uint32_t command, OceanRecordRow *source) {
  bool added = false;
  for_each_header_kind([&](auto kind) {
    using Kind = decltype(kind);
    using RowKind = OceanRowKind<Kind>;
    // Leaves the visitor for this kind only; the walk goes on to the kind whose command it is.
    if (command != RowKind::add_command) return;
    auto &list = Kind::list(settings_);
    auto *record = list.push_back(std::make_unique<typename Kind::Record>());
    record->set_name(first_free_name(list, RowKind::name_format).text());
    auto *row = new typename RowKind::Row(grid_);
    row->set_text(record->name());
    // The source row's current fields are read, not its stored record, so a copy includes edits
    // that have not been taken yet. A null source or one of another kind leaves the new record's
    // defaults. The new row is filled afterwards and so shows the copied values.
    if (auto *typed_source = dynamic_cast<typename RowKind::Row *>(source))
      RowKind::read(typed_source, record);
    RowKind::fill(row, record);
    // A record the panel makes takes the size its choice shows.
    row->lattice_size_chosen();
    row->record = record;
    headers_[Kind::panel_rank]->add_child(row);
    added = true;
  });
  if (!added) return;
  mark_for_redraw();
  invalidate();
}

void OceanDisplacementPanel::remove_record(OceanRecordRow *row) {
  if (!row) return;
  // The row is hidden, loses the focus and leaves the outline before it is deleted, so that
  // neither the focus nor the tree still refers to it.
  row->set_hidden(1);
  clear_focus();
  row->detach();
  for_each_header_kind([&](auto kind) {
    using Kind = decltype(kind);
    // The cast succeeds for the row's own kind, which selects the list to erase from. It has to
    // happen before the delete below, since the record pointer is read from the row.
    auto *typed = dynamic_cast<typename OceanRowKind<Kind>::Row *>(row);
    if (!typed || !typed->record) return;
    // The instance finds on OK which of its records the copy no longer
    // holds.
    Kind::list(settings_).erase(typed->record);
  });
  delete row;
  mark_for_redraw();
  invalidate();
}

void OceanDisplacementPanel::rename_record(OceanRecordRow *row) {
  if (!row) return;
  TextString wanted(row->text() ? row->text() : "");
  // Room for the number a clash appends.
  if (wanted.length() > kOceanNameLimit - 10) wanted.truncate(kOceanNameLimit - 10);
  auto unique = [&](const auto &list, OceanRecord *own) {
    char candidate[kFixedLineBytes];
    copy_bounded(candidate, sizeof candidate, wanted.text() ? wanted.text() : "");
    // The wanted name is tried as it is, then with 1, 2 and so on appended. If "Swell" and
    // "Swell1" belong to other records, the result is "Swell2".
    for (int n = 1; name_taken(list, own, candidate); ++n)
      std::snprintf(candidate, sizeof candidate, "%s%d", wanted.text() ? wanted.text() : "", n);
    // Row and record get the same final name, so what is shown, saved and handed back agrees.
    row->set_text(candidate);
    if (own) own->set_name(candidate);
  };
  for_each_header_kind([&](auto kind) {
    using Kind = decltype(kind);
    if (auto *typed = dynamic_cast<typename OceanRowKind<Kind>::Row *>(row))
      unique(Kind::list(settings_), typed->record);
  });
}

std::vector<OceanRecordRow *> OceanDisplacementPanel::rows_of(int kind) const {
  std::vector<OceanRecordRow *> rows;
  // The rows are collected into a vector of their own, so a caller may delete them while going
  // through it; following sibling links during removal would read deleted rows.
  for (TreeLabel *label = headers_[kind]->first_outline_child(); label;
       label = label->next_outline_sibling())
    if (auto *row = dynamic_cast<OceanRecordRow *>(label)) rows.push_back(row);
  return rows;
}

void OceanDisplacementPanel::clear_all_rows() {
  for (int kind = 0; kind < kOceanKindCount; ++kind)
    for (OceanRecordRow *row : rows_of(kind)) remove_record(row);
}

void OceanDisplacementPanel::on_ok() {
  for_each_header_kind([this](auto kind) {
    using Kind = decltype(kind);
    // The static cast holds because a header is given rows of its own kind only, in add_row_for()
    // and add_record().
    for (OceanRecordRow *row : rows_of(Kind::panel_rank))
      read_back_into_record(static_cast<typename OceanRowKind<Kind>::Row *>(row));
  });
  // The base handler comes last, so the records are already complete when the caller asks for
  // settings() after the panel has closed.
  Panel::on_ok();
}

// ---- events ----

LabelButton *OceanDisplacementPanel::button(const char *label) const {
  LabelButton *buttons[6] = {load_, save_, copy_, paste_, about_, help_};
  for (LabelButton *b : buttons)
    if (b->label1.text() && std::strcmp(b->label1.text(), label) == 0) return b;
  return nullptr;
}

void OceanDisplacementPanel::set_host_attribute_23() { bring_panel_to_front(host_panel()); }

void OceanDisplacementPanel::on_value_changed(const void *variable) {
  // The choice is set again from the variable by index, which works because the copy holds the
  // index and not the size itself.
  if (variable == &settings_.primary.lattice_size)
    complexity_->select_index(settings_.primary.lattice_size);
}

void OceanDisplacementPanel::edit_envelope(ValueControl *control) {
  ParamValue *value = nullptr;
  if (control) control->get_param_value(&value);
  // A missing control, a control without a value and a value without an envelope all end here with
  // nothing opened.
  Envelope *envelope = value ? value->envelope() : nullptr;
  if (!envelope) return;
  EnvelopeEditorDialog dialog(lookup_function());
  dialog.set_envelope(*envelope);
  if (panel_accepted(dialog.run())) {
    // The dialog's envelope is taken over on acceptance alone, and it changes the value behind the
    // row; the instance sees it only after the panel itself is accepted.
    envelope->assign(*dialog.get_envelope());
    invalidate();
  }
}

int32_t OceanDisplacementPanel::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Panel::on_event(type, a, b);
  // An event the base class has handled goes no further, so the cases below see only what it left.
  if (result) return result;
  int32_t count = 0;
  if (type == EV_PAINT) {
    on_paint();
    ++count;
  }
  if (type == EV_VALUE_CHANGED) {
    on_value_changed(reinterpret_cast<const void *>(a));
    ++count;
  }
  if (type == EV_NOTIFY && b == NOTIFY_CLICKED) {
    if (a == as_arg(about_)) {
      show_about_dialog();
      // The panel is brought back to the front after the other window has been opened.
      set_host_attribute_23();
      ++count;
    } else if (a == as_arg(help_)) {
      open_help();
      set_host_attribute_23();
      ++count;
    } else if (a == as_arg(load_)) {
      load_clicked();
      ++count;
    } else if (a == as_arg(save_)) {
      save_clicked();
      ++count;
    } else if (a == as_arg(copy_)) {
      copy_clicked();
      ++count;
    } else if (a == as_arg(paste_)) {
      paste_clicked();
      ++count;
    }
  }
  bool renamed = false, added = false, removed = false;
  // Each kind has its own command numbers. They are gathered into three flags here, and the
  // function that is called finds the kind again.
  for_each_ocean_kind([&](auto kind) {
    using RowKind = OceanRowKind<decltype(kind)>;
    renamed = renamed || type == RowKind::rename_command;
    added = added || type == RowKind::add_command;
    removed = removed || type == RowKind::remove_command;
  });
  if (renamed) {
    rename_record(reinterpret_cast<OceanRecordRow *>(a));
    return count + 1;
  }
  if (added) {
    // The event type is passed on because it tells the kind of record to make. The first argument
    // is the row to copy, or 0 when the request comes from a header's menu.
    add_record(type, reinterpret_cast<OceanRecordRow *>(a));
    return count + 1;
  }
  if (removed) {
    // A remove command with a non-zero second argument deletes nothing and only redraws.
    if (b == 0) remove_record(reinterpret_cast<OceanRecordRow *>(a));
    mark_for_redraw();
    invalidate();
    return count + 1;
  }
  switch (type) {
    case EV_EDIT_ENVELOPE:
      if (a == 1) {
        edit_envelope(reinterpret_cast<ValueControl *>(b));
        return count + 1;
      }
      break;
    default:
      break;
  }
  return count;
}

// ---- presets ----

void OceanDisplacementPanel::load_clicked() {
  FileChoice choice;
  request_panel_file(host_panel(), preset_request("Load Halcyra data"), choice, lookup_function(),
                     [this](const FileChoice &chosen) {
                       // An empty path means that no file was chosen, and the settings stay as
                       // they are.
                       if (chosen.full[0]) load_preset(chosen.full);
                     });
}

void OceanDisplacementPanel::save_clicked() {
  FileChoice choice;
  request_panel_file(host_panel(), preset_request("Save Halcyra data"), choice, lookup_function(),
                     [this](const FileChoice &chosen) {
                       if (chosen.full[0]) save_preset(chosen.full);
                     });
}

bool OceanDisplacementPanel::clipboard_path(char *out, size_t size) const {
  const char *temp = host_directory("Temp");
  const size_t n = temp ? std::strlen(temp) : 0;
  // The size of the name includes its terminator, 18 bytes in all, so with the callers' 512 bytes
  // a directory of up to 494 characters fits.
  if (n + sizeof kClipboardName > size) return false;
  std::snprintf(out, size, "%s%s", temp ? temp : "", kClipboardName);
  return true;
}

void OceanDisplacementPanel::copy_clicked() {
  // Copy and Paste are Save and Load on one fixed file, which lets settings pass from one panel to
  // another. Paste therefore replaces the settings and records in the panel instead of adding to
  // them.
  char path[512];
  if (clipboard_path(path, sizeof path))
    save_preset(path);
  else
    tell_panel_error(lookup_function(), "Nothing copied: the host gives no Temp folder to copy to",
                     nullptr);
}

void OceanDisplacementPanel::paste_clicked() {
  char path[512];
  if (clipboard_path(path, sizeof path))
    load_preset(path);
  else
    tell_panel_error(lookup_function(),
                     "Nothing pasted: the host gives no Temp folder to paste from", nullptr);
}

bool OceanDisplacementPanel::save_preset(const char *path) {
  // The file is written beside the old one, which it replaces only once
  // it is whole: a write that fails keeps the old file.
  FileReplacement out(path);
  if (!out.file()) {
    tell_panel_error(lookup_function(), "Could not write the ocean settings file", path);
    return false;
  }
  // The fields being edited are taken first, so that what is saved is what
  // the rows show.
  for (RowControl *control : controls_)
    if (NumberRow *number = dynamic_cast<NumberRow *>(control)) number->commit();
  // The animatable rows are committed by name, as the loop above picks out number rows only.
  for (ValueControl *control : {wind_speed_row_, wind_direction_row_, glassiness_row_, rescale_row_,
                                reference_time_row_, cutoff_row_})
    control->commit();
  const SaveState state = file_save_state(out.file());
  // The copy is passed in panel form, with the lattice index and degrees, under the preset form of
  // the block. load_preset() reads the same form and so converts nothing.
  write_ocean_header(state, settings_, OceanBlockForm::kPreset);
  for_each_ocean_kind([&](auto kind) {
    using Kind = decltype(kind);
    // Records are written in the order their rows have in the outline, with the fields as shown,
    // even when those have not reached the records.
    for (OceanRecordRow *row : rows_of(Kind::panel_rank)) save_row_edits<Kind>(state, row);
  });
  write_ocean_block_end(state);
  if (out.commit()) return true;
  tell_panel_error(lookup_function(),
                   "Could not write the ocean settings file (the old file is kept)", path);
  return false;
}

bool OceanDisplacementPanel::load_preset(const char *path) {
  // A null or empty path is treated like a file that cannot be opened.
  std::FILE *file = path && *path ? std::fopen(path, "r") : nullptr;
  if (!file) {
    tell_panel_error(lookup_function(), "Nothing loaded: could not open the ocean settings file",
                     path);
    return false;
  }
  // The file is read into a copy of its own, which replaces the panel's
  // only when it holds a whole block: an empty, cut or foreign file leaves
  // every setting and record as it was.
  OceanSettings read = settings_;
  // The lists are emptied so that the file's records replace the present ones. The other settings
  // start from the current values.
  for_each_ocean_kind([&](auto kind) { decltype(kind)::list(read).clear(); });
  const LoadState state = file_load_state(file);
  bool whole = read_ocean_header(state, read, OceanBlockForm::kPreset);
  // Records are read only after a valid header; a failure in either part rejects the whole file.
  if (whole)
    whole = read_ocean_records(state, [&read](auto kind, auto record) {
      decltype(kind)::list(read).push_back(std::move(record));
    });
  std::fclose(file);
  if (!whole) {
    tell_panel_error(lookup_function(),
                     "Nothing loaded: the file is not a whole Halcyra ocean settings file", path);
    return false;
  }
  // The order matters: the rows are removed while settings_ still owns their records, then the new
  // settings move in, then the fixed rows are bound to them and new record rows made.
  clear_all_rows();
  settings_ = std::move(read);
  rebind_settings();
  for_each_header_kind([&](auto kind) {
    using Kind = decltype(kind);
    for (auto *record : Kind::list(settings_)) add_row_for<Kind>(record);
  });
  mark_for_redraw();
  invalidate();
  return true;
}

// ---- the instance's options ----

void run_ocean_options_panel(OceanDisplacementInstance &instance) {
  OceanDisplacementPanel panel(lookup_function());
  panel.edit(instance.settings);
  // settings() turns the lattice index and the degrees back into the instance's units. If the
  // panel is not accepted, the edited copy is dropped and the instance is left alone.
  if (panel_accepted(panel.run())) instance.apply_options(panel.settings());
}
