// The About box: the product's title with its version, two pictures and
// the credits and contact text.
#pragma once

#include "toolkit/gl_image_view.h"
#include "toolkit/panel.h"
#include "toolkit/text_area.h"

class AboutDialog : public Panel {
 public:
  // Uses the global-service function of the last panel built.
  AboutDialog();
  ~AboutDialog() override;

  GLImageView *picture(int i) const { return pictures_[i]; }
  TextArea *text() const { return text_; }

 private:
  GLImageView *pictures_[2] = {};
  TextArea *text_ = nullptr;
};

// The build date the About box names.
extern const char *const kAboutBuildDate;
// The About box's title: "<product> v<version> (build <date>)".
TextString about_title();

// Builds the About box, runs it and destroys it (every panel's "About").
void show_about_dialog();
