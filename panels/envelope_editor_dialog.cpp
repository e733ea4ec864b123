/*
 * Runs the envelope editor on a private copy, so the caller's envelope changes only when the
 * dialog is accepted.
 */
#include "panels/envelope_editor_dialog.h"

#include "foundation/host_globals.h"

EnvelopeEditorDialog::EnvelopeEditorDialog(HostGlobalFunc lookup)
    : Panel(lookup), working_(1, 0.0, 0.0, 1.0), editor_(this, 30.0f) {
  set_title("Envelope Editor");
  set_rect(Rect(0, 0, 399, 349));
  editor_.set_rect(Rect(10, 10, 380, 300));
}

// Detaches the editor from working_ before either member is destroyed, so it holds no pointer to
// the envelope while going down.
EnvelopeEditorDialog::~EnvelopeEditorDialog() { editor_.set_envelope(nullptr); }

void EnvelopeEditorDialog::set_envelope(const Envelope &envelope) {
  working_.assign(envelope);
  editor_.set_envelope(&working_);
}

bool edit_envelope_in_dialog(Envelope *envelope) {
  if (!envelope) return false;
  EnvelopeEditorDialog dialog(host_global_func);
  dialog.set_envelope(*envelope);
  if (!panel_accepted(dialog.run())) return false;
  envelope->assign(*dialog.get_envelope());
  return true;
}
