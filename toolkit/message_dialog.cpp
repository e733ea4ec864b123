#include "toolkit/message_dialog.h"

MessageDialog::MessageDialog(const char *first_line, const char *second_line, HostGlobalFunc lookup,
                             const char *title)
    : Panel(lookup) {
  // The host lays out the two lines.
  first_ = new HostTextControl(this, first_line);
  second_ = new HostTextControl(this, second_line);
  set_title(title);
  style_bits_ |= 1;
}
