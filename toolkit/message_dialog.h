// A modal question of two lines of text: OK answers yes, cancel no.
#pragma once

#include "foundation/host_globals.h"
#include "toolkit/host_text_control.h"
#include "toolkit/panel.h"

class MessageDialog : public Panel {
 public:
  MessageDialog(const char *first_line, const char *second_line, HostGlobalFunc lookup,
                const char *title);

  HostTextControl *first_line() const { return first_; }
  HostTextControl *second_line() const { return second_; }

 private:
  HostTextControl *first_ = nullptr;
  HostTextControl *second_ = nullptr;
};
