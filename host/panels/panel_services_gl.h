// OpenGL for the stand-in's "OpenGLControl": one surfaceless EGL context
// (Mesa) that renders into an offscreen buffer read back into a panel's
// raster.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Whether a context can be made (the first call tries).
bool standin_gl_ready();
// Makes the context current on an offscreen buffer of width x height,
// cleared to transparent black, runs draw, and reads the buffer back as
// RGBA rows from top to bottom.  False (out untouched) when no context can
// be made or the size is out of range.
bool standin_gl_render(int width, int height, const std::function<void()> &draw,
                       std::vector<uint8_t> *out);
