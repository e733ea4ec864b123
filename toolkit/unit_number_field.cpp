/*
 * Keeps a number in base units and shows it times display_factor_ in the matching unit last
 * accepted. When the focus goes, commit parses a changed text: the unit word is matched term by
 * term against the base unit and fixes the factor, then the number is divided by that factor,
 * checked by set_value and written back as text. Both sides of a match come from UnitTermList,
 * which splits an expression at its operators and looks the words up in the tables.
 */
#include "toolkit/unit_number_field.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Factors here are metres per unit, so 3 km is 3 * 1000 m. The null name ends the table for the
// search loop.
const UnitTableEntry kLength[] = {{"m", 1.0},     {"dm", 0.1},      {"cm", 0.01},   {"mm", 0.001},
                                  {"um", 1e-6},   {"nm", 1e-9},     {"pm", 1e-12},  {"fm", 1e-15},
                                  {"Dm", 10.0},   {"km", 1000.0},   {"in", 0.0254}, {"ft", 0.3048},
                                  {"yd", 0.9144}, {"mi", 1609.344}, {nullptr, 0.0}};
const UnitTableEntry kTime[] = {
    {"s", 1.0},       {"ds", 0.1},        {"cs", 0.01},      {"ms", 0.001},
    {"us", 1e-6},     {"ns", 1e-9},       {"ps", 1e-12},     {"fs", 1e-15},
    {"Ds", 10.0},     {"ks", 1000.0},     {"min", 60.0},     {"hr", 3600.0},
    {"day", 86400.0}, {"yr", 31536000.0}, {"f", 1.0 / 30.0}, {nullptr, 0.0}};
const UnitTableEntry kAngle[] = {
    {"rad", 1.0}, {"grad", 1.0}, {"deg", 0.017453292519944444}, {nullptr, 0.0}};
const UnitTableEntry kMass[] = {{"g", 1.0},   {"dg", 0.1},    {"cg", 0.01},  {"mg", 0.001},
                                {"ug", 1e-6}, {"ng", 1e-9},   {"pg", 1e-12}, {"fg", 1e-15},
                                {"Dg", 10.0}, {"kg", 1000.0}, {nullptr, 0.0}};
const UnitTableEntry kForce[] = {{"N", 1.0}, {"dyne", 100000.0}, {"ft-lb", 4.45}, {nullptr, 0.0}};
// The names are compared as they stand: "%" is a hundredth, "%%" one.
const UnitTableEntry kPercent[] = {{"%%", 1.0}, {"%", 0.01}, {nullptr, 0.0}};

struct UnitTable {
  UnitCategory category;
  const UnitTableEntry *rows;
};
// The order the tables are searched in.
const UnitTable kTables[] = {{UNIT_LENGTH, kLength}, {UNIT_TIME, kTime}, {UNIT_ANGLE, kAngle},
                             {UNIT_FORCE, kForce},   {UNIT_MASS, kMass}, {UNIT_PERCENT, kPercent}};

// The characters a number field never takes.
const char kSwallowed[] = "{}[]=|\\~`<>,?:;'\"!@#$%^&*()";

// The longest unit word a typed entry may carry.
const size_t kMaxUnitWord = 63;

}  // namespace

void lookup_unit(const char *name, UnitCategory *category, double *factor) {
  *category = UNIT_UNKNOWN;
  *factor = 0.0;
  if (!name) return;
  for (const UnitTable &table : kTables)
    for (const UnitTableEntry *row = table.rows; row->name; ++row)
      if (std::strcmp(row->name, name) == 0) {
        *category = table.category;
        *factor = row->factor;
        // Leaves both loops; a break would go on to the next table.
        return;
      }
}

// ---- unit expressions ----

void UnitTermList::clear() {
  while (void *item = terms_.next(1)) {
    terms_.remove_current();
    delete static_cast<UnitTerm *>(item);
  }
  delete[] text_;
  // Both parse and the destructor come through here, so a second delete[] must find null.
  text_ = nullptr;
}

void UnitTermList::parse(const char *text) {
  clear();
  if (!text || !*text) return;
  const size_t n = std::strlen(text);
  text_ = new char[n + 1];
  std::memcpy(text_, text, n + 1);
  uint8_t multiply = 1;
  char *start = text_;
  for (char *p = text_;; ++p) {
    // Kept because the separator is overwritten with 0 to end the word, yet still decides the next
    // term's operator: "km/hr" becomes "km" to multiply and "hr" to divide.
    const char c = *p;
    if (c == '*' || c == '/' || c == 0) {
      *p = 0;
      UnitTerm *term = new UnitTerm{multiply, 0, UNIT_UNKNOWN, 0.0, start};
      lookup_unit(start, &term->category, &term->factor);
      terms_.append(term);
      if (c == 0) break;
      multiply = c == '*' ? 1 : 0;
      start = p + 1;
    }
  }
}

// ---- the field ----

UnitNumberField::UnitNumberField(Control *parent, const char *units) : TextEdit(parent) {
  // During construction the virtual format_text does not reach a subclass's version.
  set_units(units);
}

double UnitNumberField::set_value(double v) {
  // Not a number and the infinities are never a setting.
  if (!std::isfinite(v)) return value_;
  if ((number_flags_ & NUMBER_NO_NEGATIVE) && v < 0.0) return value_;
  if ((number_flags_ & NUMBER_INTEGER) && v != std::floor(v)) return value_;
  // A clamped end belongs to the range, an unclamped one does not: with a maximum of 10, setting
  // 12 gives 10 when clamped, while without the flag even 10 is refused and the old value stays.
  if (number_flags_ & NUMBER_CLAMP_MIN) {
    if (v < minimum_) v = minimum_;
  } else if (!(v > minimum_)) {
    return value_;
  }
  if (number_flags_ & NUMBER_CLAMP_MAX) {
    if (v > maximum_) v = maximum_;
  } else if (!(v < maximum_)) {
    return value_;
  }
  value_ = v;
  format_text();
  return value_;
}

void UnitNumberField::set_range(double a, double b) {
  // Takes the ends in either order; value_ is not held to them until the next set_value.
  minimum_ = a < b ? a : b;
  maximum_ = a < b ? b : a;
}

void UnitNumberField::set_units(const char *text) {
  base_units_.assign(text ? text : "");
  display_units_.assign(text ? text : "");
  // The number is not converted: a field at 5 m that is given "s" then holds 5 s.
  display_factor_ = 1.0;
  display_conversion_ = 1;
  base_terms_.parse(text);
  format_text();
}

bool UnitNumberField::set_display_units(const char *text) {
  if (!match_units(text)) return false;
  display_units_.assign(text);
  format_text();
  return true;
}

bool UnitNumberField::match_units(const char *text) {
  UnitTermList typed;
  typed.parse(text);
  bool match = typed.count() == base_terms_.count();
  double factor = 1.0;
  // Terms may come in any order, but operator and category must agree, and the matched mark keeps
  // one typed term from serving two base terms.
  for (int i = 0; match && i < base_terms_.count(); ++i) {
    UnitTerm *base = base_terms_.at(i);
    UnitTerm *found = nullptr;
    for (int j = 0; j < typed.count() && !found; ++j) {
      UnitTerm *t = typed.at(j);
      if (t->matched || t->multiply != base->multiply || t->category != base->category) continue;
      if (t->category == UNIT_UNKNOWN && std::strcmp(t->text, base->text) != 0) continue;
      found = t;
    }
    if (!found) {
      match = false;
      break;
    }
    found->matched = 1;
    // Equal names need no factor, and for unknown units, which are equal by now, the division
    // would be 0 / 0. With base "m/s" and "km/hr" typed, 1 / 1000 divided by 1 / 3600 is 3.6, so
    // 10 m/s shows as 36 km/hr.
    if (std::strcmp(found->text, base->text) != 0) {
      const double r = base->factor / found->factor;
      factor = base->multiply ? factor * r : factor / r;
    }
  }
  last_match_ = match ? 1 : 0;
  // A failed match leaves the factor of the unit still shown.
  if (match) display_factor_ = factor;
  return match;
}

void UnitNumberField::format_text() {
  TextString t;
  if (number_flags_ & NUMBER_BLANK) {
    t.format(" %s", display_units_.text());
  } else {
    const double shown = display_conversion_ ? value_ * display_factor_ : value_;
    // %g gives six significant digits, so 1234567 shows as 1.23457e+06 while value_ keeps it
    // whole.
    if (base_units_.length() == 0)
      t.format("%g", shown);
    else
      t.format("%g %s", shown, display_units_.text());
  }
  TextEdit::set_text(t.text());
}

bool UnitNumberField::parse_text() {
  const char *s = text();
  if (!s || !*s) return false;
  // A number, then a word: the unit.
  char *end = nullptr;
  double number = std::strtod(s, &end);
  // Either part may be missing: a number alone keeps the shown unit, a unit alone keeps the value.
  const bool have_number = end != s;
  if (!have_number) end = const_cast<char *>(s);
  // strtod also reads "inf" and "nan" and overflows to infinity; these are refused before the unit
  // can change.
  if (have_number && !std::isfinite(number)) return false;
  while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  char word[kMaxUnitWord + 1];
  size_t n = 0;
  while (end[n] && !std::isspace(static_cast<unsigned char>(end[n]))) {
    // A word longer than any unit expression is not one.
    if (n == kMaxUnitWord) return false;
    word[n] = end[n];
    ++n;
  }
  word[n] = 0;
  if (!have_number && n == 0) return false;
  // The unit goes first since it sets the factor used next: "3 km" in a metre field sets 0.001,
  // and 3 / 0.001 is 3000 m.
  if (n > 0 && display_units_.compare(word) != 0 && !set_display_units(word)) return false;
  if (have_number) set_value(number / display_factor_);
  if (listener_)
    listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_NUMBER_CHANGED);
  return true;
}

void UnitNumberField::focus_gained() {
  focus_text_.assign(text());
  TextEdit::focus_gained();
}

void UnitNumberField::commit() {
  // An untouched text is not parsed, so digits rounded away in it stay in value_. An accepted text
  // is rebuilt from value_, which may have been clamped.
  if (focus_text_.compare(text()) != 0) {
    if (parse_text())
      format_text();
    else
      TextEdit::set_text(focus_text_.text());
  }
}

void UnitNumberField::focus_lost() {
  // Done before the base class call, which then finds the settled text.
  commit();
  TextEdit::focus_lost();
}

int32_t UnitNumberField::on_key(int32_t key) {
  // Zero must stay out: strchr would find the list's terminating null and the key would be
  // swallowed.
  if (key > 0 && key < 127) {
    if (std::strchr(kSwallowed, key)) return 1;
    if (key == '.' && (number_flags_ & NUMBER_INTEGER)) return 1;
    if (key == '-' && (number_flags_ & NUMBER_NO_NEGATIVE)) return 1;
  }
  return TextEdit::on_key(key);
}
