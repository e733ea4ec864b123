/*
 * Gives the host a drawing area of fixed size and turns its events for that area into calls of
 * draw_gl(), which does nothing until a derived class overrides it.
 */
#include "toolkit/host_opengl_control.h"

HostOpenGLControl::HostOpenGLControl(Control *parent, int32_t width, int32_t height)
    : HostControl(parent, LWCTL_OPENGL_NAME) {
  descriptor_.area = LWAreaDesc{LWDESC_AREA, width, height};
  // Hosts sometimes refuse the first OpenGL control of a panel.
  if (!create("")) create("");
}

int32_t HostOpenGLControl::on_host_event() {
  set_int_value(1);
  draw_gl();
  return 1;
}

void HostOpenGLControl::draw_gl() {}

void HostOpenGLControl::insets(int32_t *l, int32_t *r, int32_t *t, int32_t *b) {
  *l = 12;
  *r = 10;
  *t = 5;
  *b = 5;
}
