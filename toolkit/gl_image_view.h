// A picture shown in a host OpenGL control.
#pragma once

#include <cstdint>

#include "toolkit/host_opengl_control.h"

class GLImageView : public HostOpenGLControl {
 public:
  // pixels: width x height pixels of 4 bytes (alpha, red, green, blue),
  // rows from top to bottom.
  GLImageView(Control *parent, int32_t width, int32_t height, const uint8_t *pixels);
  ~GLImageView() override;
  GLImageView(const GLImageView &) = delete;
  GLImageView &operator=(const GLImageView &) = delete;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void draw_gl() override;

  // The picture in OpenGL's order: rows from bottom to top, bytes red,
  // green, blue, alpha.
  const uint8_t *buffer() const { return buffer_; }
  int32_t image_width() const { return width_; }
  int32_t image_height() const { return height_; }

 private:
  void copy_pixels(const uint8_t *pixels);

  int32_t width_;
  int32_t height_;
  uint8_t *buffer_ = nullptr;
};
