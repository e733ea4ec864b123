// The modal "Envelope Editor" dialog: edits a working copy of an envelope,
// which the caller copies back after OK.
#pragma once

#include "foundation/envelope.h"
#include "toolkit/envelope_editor.h"
#include "toolkit/panel.h"

class EnvelopeEditorDialog : public Panel {
 public:
  explicit EnvelopeEditorDialog(HostGlobalFunc lookup);
  // The editor goes before the working envelope it shows.
  ~EnvelopeEditorDialog() override;

  // The working envelope becomes a copy of the given one.
  void set_envelope(const Envelope &envelope);
  Envelope *get_envelope() { return &working_; }

  EnvelopeEditor *editor() { return &editor_; }

 private:
  Envelope working_;
  EnvelopeEditor editor_;
};

// Runs the dialog on an envelope: OK copies the edited envelope back into
// it (true); cancel leaves it as it was (false).
bool edit_envelope_in_dialog(Envelope *envelope);
