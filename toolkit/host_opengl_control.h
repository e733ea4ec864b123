// Host-native "OpenGLControl": the host makes its OpenGL context current
// and the wrapper draws.
#pragma once

#include <cstdint>

#include "toolkit/host_control.h"

class HostOpenGLControl : public HostControl {
 public:
  HostOpenGLControl(Control *parent, int32_t width, int32_t height);

  int32_t on_host_event() override;
  // The OpenGL drawing, with the host's context current.
  virtual void draw_gl();

 protected:
  void insets(int32_t *l, int32_t *r, int32_t *t, int32_t *b) override;
};
