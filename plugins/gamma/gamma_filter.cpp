/*
 * Remaps the colour bytes of a frame through a curve chosen by the settings. The process method
 * tabulates map_byte for the 256 byte values, then looks up each pixel's red, green and blue.
 * Instances enter a shared list on construction and leave it on destruction, which lets other code
 * find them. Settings are saved as text lines behind a "10" line that load insists on.
 */
#include "plugins/gamma/gamma_filter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/settings_io.h"
#include "plugins/option_panels.h"
#include "plugins/settings_lines.h"
#include "sdk/host_access.h"

PtrList gamma_filter_instances;

GammaFilterInstance::GammaFilterInstance() { gamma_filter_instances.append(this); }

GammaFilterInstance::~GammaFilterInstance() {
  // remove_current drops the entry index_of has just found, so nothing may move the list between
  // the two calls.
  if (gamma_filter_instances.index_of(this) >= 0) gamma_filter_instances.remove_current();
}

void GammaFilterInstance::save(const SaveState &state) {
  char line[kFixedLineBytes + 48];
  save_string(&state, "10");
  std::snprintf(line, sizeof line, "scalingtype %d", settings.scalingtype);
  save_string(&state, line);
  std::snprintf(line, sizeof line, "gammavalue %s", RealText(settings.gammavalue).text);
  save_string(&state, line);
  std::snprintf(line, sizeof line, "minscale %s", RealText(settings.minscale).text);
  save_string(&state, line);
  std::snprintf(line, sizeof line, "maxscale %s ;", RealText(settings.maxscale).text);
  save_string(&state, line);
}

void GammaFilterInstance::load(const LoadState &state) {
  char text[kFixedLineBytes];
  // With any other first line the settings keep their present values.
  if (load_string(&state, text, sizeof text) < 0 || std::strcmp(text, "10") != 0) return;
  SettingsLine line;
  while (load_string(&state, text, sizeof text) >= 0) {
    scan_settings_line(text, line);
    if (!line.has_number) {
      // a key without its number changes nothing
    } else if (line.is("scalingtype")) {
      settings.scalingtype = line.integer();
    } else if (line.is("gammavalue")) {
      settings.gammavalue = line.real();
    } else if (line.is("minscale")) {
      settings.minscale = line.real();
    } else if (line.is("maxscale")) {
      settings.maxscale = line.real();
    }
    if (line.mark == ';') return;
  }
}

// With the power curve, gammavalue 0.45 and a range of 0 to 1, byte 64 becomes 0.251, then 0.537,
// then 136.9, which the cast cuts to 136. Scaling types other than power and log skip the stretch
// as well as the curve.
unsigned char GammaFilterInstance::map_byte(unsigned char byte) const {
  double v = byte * 1.0 / 255.0;
  if (settings.scalingtype == GAMMA_SCALE_POWER)
    v = (std::pow(v, settings.gammavalue) - settings.minscale) /
        (settings.maxscale - settings.minscale);
  else if (settings.scalingtype == GAMMA_SCALE_LOG)
    v = (std::log10(v) - settings.minscale) / (settings.maxscale - settings.minscale);
  // Infinities end at 0 or 255; a value that does not compare (a NaN) is 0.
  double out = v > 1.0 ? 255.0 : v >= 0.0 ? v * 255.0 : 0.0;
  return static_cast<unsigned char>(out);
}

void GammaFilterInstance::process(const HostFilterAccess *access) {
  if (!access || !access->get_byte_row || !access->set_rgb || !access->set_alpha) return;
  // The 256 bytes through the curve once, then every pixel by table.
  unsigned char table[256];
  for (int b = 0; b < 256; ++b) table[b] = map_byte(static_cast<unsigned char>(b));
  for (int y = 0; y < access->height; ++y) {
    const unsigned char *red = access->get_byte_row(HOST_BUFFER_RED, y);
    const unsigned char *green = access->get_byte_row(HOST_BUFFER_GREEN, y);
    const unsigned char *blue = access->get_byte_row(HOST_BUFFER_BLUE, y);
    const unsigned char *alpha = access->get_byte_row(HOST_BUFFER_ALPHA, y);
    // A row lacking a colour is skipped, with no pixel set; a row lacking just its alpha is
    // written as opaque, 255.
    if (!red || !green || !blue) continue;
    for (int x = 0; x < access->width; ++x) {
      unsigned char rgb[3] = {table[red[x]], table[green[x]], table[blue[x]]};
      access->set_rgb(x, y, rgb);
      access->set_alpha(x, y, alpha ? alpha[x] : 255);
    }
  }
}

void GammaFilterInstance::options() {
  if (option_panel_openers.gamma) option_panel_openers.gamma(*this);
}
