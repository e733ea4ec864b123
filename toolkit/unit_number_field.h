// A text field holding a double within a range, shown with its physical
// unit ("12.5 m").  A typed number may carry a unit ("3 km", "20 ft"):
// it is converted to the field's base unit, and a matching unit becomes
// the unit the field shows.
#pragma once

#include <cstdint>

#include "foundation/ptr_list.h"
#include "foundation/text_string.h"
#include "toolkit/text_edit.h"

enum UnitCategory : int32_t {
  UNIT_UNKNOWN = 0,
  UNIT_LENGTH = 1,   // m
  UNIT_TIME = 2,     // s
  UNIT_ANGLE = 3,    // rad
  UNIT_MASS = 4,     // g
  UNIT_FORCE = 5,    // N
  UNIT_PERCENT = 6,  // %
};

// One factor of a unit expression such as "km/hr".
struct UnitTerm {
  uint8_t multiply;  // 1 multiply, 0 divide
  uint8_t matched;
  UnitCategory category;
  double factor;     // base units of the category in one such unit
  const char *text;  // into the copy of the expression its list shares
};

struct UnitTableEntry {
  const char *name;
  double factor;
};

// Looks a unit name up in the tables (exact, case matters); category 0
// and factor 0 when no table holds it.
void lookup_unit(const char *name, UnitCategory *category, double *factor);

// The terms of a unit expression, owning them and their text.
class UnitTermList {
 public:
  UnitTermList() = default;
  ~UnitTermList() { clear(); }
  UnitTermList(const UnitTermList &) = delete;
  UnitTermList &operator=(const UnitTermList &) = delete;

  void clear();
  int count() const { return terms_.count(); }
  UnitTerm *at(int i) { return static_cast<UnitTerm *>(terms_.at(i)); }

  // Splits the text at every '*' and '/' into looked-up terms.
  void parse(const char *text);

 private:
  PtrList terms_;
  char *text_ = nullptr;
};

enum NumberFlags : uint32_t {
  NUMBER_INTEGER = 0x01,
  NUMBER_NO_NEGATIVE = 0x02,
  NUMBER_CLAMP_MIN = 0x04,  // else values at or below the minimum are refused
  NUMBER_CLAMP_MAX = 0x08,  // else values at or above the maximum are refused
  NUMBER_BLANK = 0x10,      // shows only the unit
};

class UnitNumberField : public TextEdit {
 public:
  UnitNumberField(Control *parent, const char *units);

  int32_t on_key(int32_t key) override;
  void focus_gained() override;
  void focus_lost() override;
  // The focus-lost handling: a changed text is parsed; what is not
  // accepted gives way to the text the field had.
  virtual void commit();
  virtual bool match_units(const char *text);
  virtual bool parse_text();
  virtual void format_text();

  double set_value(double v);
  double value() const { return value_; }
  void set_range(double a, double b);
  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }
  void set_units(const char *text);
  bool set_display_units(const char *text);
  double display_factor() const { return display_factor_; }
  const char *display_units() const { return display_units_.text(); }
  const char *base_units() const { return base_units_.text(); }
  uint32_t number_flags() const { return number_flags_; }
  void set_number_flags(uint32_t flags) { number_flags_ = flags; }

 protected:
  uint32_t number_flags_ = NUMBER_CLAMP_MIN | NUMBER_CLAMP_MAX;
  double value_ = 0.0;
  TextString base_units_;
  TextString display_units_;
  double display_factor_ = 1.0;
  uint8_t display_conversion_ = 0;
  uint8_t last_match_ = 0;
  double minimum_ = -1.7976931348623157e308;
  double maximum_ = 1.7976931348623157e308;
  UnitTermList base_terms_;
  TextString focus_text_;  // the text when the field gained the focus
};
