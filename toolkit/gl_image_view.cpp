#include "toolkit/gl_image_view.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstring>

GLImageView::GLImageView(Control *parent, int32_t width, int32_t height, const uint8_t *pixels)
    : HostOpenGLControl(parent, width, height),
      width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0) {
  const size_t bytes = size_t(width_) * size_t(height_) * 4;
  buffer_ = new uint8_t[bytes ? bytes : 1];
  std::memset(buffer_, 0, bytes ? bytes : 1);
  if (pixels) copy_pixels(pixels);
}

GLImageView::~GLImageView() { delete[] buffer_; }

void GLImageView::copy_pixels(const uint8_t *pixels) {
  const size_t stride = size_t(width_) * 4;
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t *src = pixels + size_t(height_ - 1 - y) * stride;
    uint8_t *dst = buffer_ + size_t(y) * stride;
    for (int32_t x = 0; x < width_; ++x, src += 4, dst += 4) {
      dst[0] = src[1];
      dst[1] = src[2];
      dst[2] = src[3];
      dst[3] = src[0];
    }
  }
}

int32_t GLImageView::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = HostOpenGLControl::on_event(type, a, b);
  if (type == EV_PAINT) {
    draw_gl();
    ++result;
  }
  return result;
}

void GLImageView::draw_gl() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glDrawPixels(width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, buffer_);
  glFlush();
}
