// Native controls of the host panel inside the control tree: the host
// draws them and handles their input; the wrapper gives them a rectangle,
// hiding, enabling, painting and notifications like any other control.
#pragma once

#include <cstdint>

#include "sdk/lwpanel.h"
#include "toolkit/control.h"

// The value record of every get and set call on a host control.
extern LWPanelValue host_value;

class HostControl : public Control {
 public:
  HostControl(Control *parent, const char *type_name);
  ~HostControl() override;

  int32_t handle_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void get_rect(Rect *out) override;
  int32_t set_rect(const Rect &rect) override;
  virtual void redraw_host();

  virtual void set_float_value(double value);
  virtual void set_text_value(const char *text);
  virtual void set_int_value(int32_t value);
  virtual int32_t int_value();
  virtual void text_value(char *buffer, int32_t size);
  virtual double float_value();
  virtual void move_by(int32_t dx, int32_t dy);
  virtual int32_t left();
  virtual int32_t top();
  virtual void set_size(int32_t width, int32_t height);
  virtual int32_t width();
  virtual int32_t height();
  virtual int32_t host_attribute_10();
  virtual int32_t host_attribute_11();
  virtual int32_t attribute_5();
  virtual void set_attribute_5(int32_t value);
  virtual int32_t attribute_6();
  virtual void set_attribute_6(int32_t value);
  virtual int32_t attribute_7();
  virtual void set_attribute_7(int32_t value);
  virtual int32_t attribute_8();
  virtual void set_attribute_8(int32_t value);
  virtual void set_attributes(int32_t a5, int32_t a6, int32_t a7, int32_t a8);
  // Direction 0: from the host's outer rectangle to the toolkit's (inwards);
  // 1: back.
  virtual void inset(Rect *r, int32_t direction);
  virtual int32_t host_attribute_9();
  // Adds the host control; the record or none when the host refused.
  virtual LWPanelControl *create(const char *label);
  virtual int32_t on_host_event();
  virtual void on_parent_hidden(int32_t hidden);

  LWPanelControl *host_record() const { return record_; }
  const char *type_name() const { return type_name_; }

  static void host_draw_callback(LWPanelControl *record, void *user_data, int mode);
  static void host_event_callback(LWPanelControl *record, void *user_data);

 protected:
  // The insets of this class: left, right, top, bottom.
  virtual void insets(int32_t *l, int32_t *r, int32_t *t, int32_t *b);
  void host_draw(int mode);
  int32_t get_int(int attribute);
  void set_int(int attribute, intptr_t value);

  LWPanelControl *record_ = nullptr;
  // The descriptor handed to add control; its first word is its kind.
  LWPanelControlDesc descriptor_;
  const char *type_name_;
  int16_t in_draw_ = 0;
  int16_t in_event_ = 0;
};
