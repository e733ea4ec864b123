// The ocean shader's per-sample work.
#include <cmath>

#include "engine/numeric_constants.h"
#include "foundation/host_globals.h"
#include "plugins/ocean/ocean_displacement.h"
#include "plugins/ocean_shader/ocean_shader.h"
#include "plugins/sky_rays.h"

namespace {

// Engine x is host Z, engine y is minus host X and engine z is host Y, which is up. Host (1, 2, 3)
// becomes engine (3, -1, 2), and to_host turns that back into (1, 2, 3).
void to_engine(const double h[3], double e[3]) { e[0] = h[2], e[1] = -h[0], e[2] = h[1]; }
void to_host(const double e[3], double h[3]) { h[0] = -e[1], h[1] = e[2], h[2] = e[0]; }

double dot3(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A zero vector stays zero instead of becoming NaN.
void normalise3(double v[3]) {
  double length = std::sqrt(dot3(v, v));
  if (length > 0)
    for (int k = 0; k < 3; ++k) v[k] /= length;
}

void byte_colour(const unsigned char bytes[3], double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = bytes[k] / 255.0;
}

// Haze with length x over the colour, when no cloud was met.
void haze_over(const double position[3], const double direction[3], double length, int hits,
               double colour[3]) {
  // A length of -1 stands for a ray that hit nothing. With a transmittance of 0.8 and an
  // in-scatter of 0.1, a colour of 1.0 becomes 0.9.
  if (hits != 0 || !air_present()) return;
  double in_scatter[3] = {0, 0, 0}, transmittance[3] = {0, 0, 0};
  if (air_haze_along_ray(position, direction, length, in_scatter, transmittance))
    for (int k = 0; k < 3; ++k) colour[k] = colour[k] * transmittance[k] + in_scatter[k];
}

// Keeps a depth counter's value across a scope, whatever path leaves it.
class DepthScope {
 public:
  // Saves the count before raising it; the destructor puts back the saved value rather than
  // subtracting one.
  explicit DepthScope(int &depth) : depth_(depth), saved_(depth) { ++depth_; }
  ~DepthScope() { depth_ = saved_; }
  DepthScope(const DepthScope &) = delete;
  DepthScope &operator=(const DepthScope &) = delete;

 private:
  int &depth_;
  int saved_;
};

}  // namespace

double max_of_three(double a, double b, double c) {
  if (a > b) return a > c ? a : c;
  return b > c ? b : c;
}

double reflect_view(const double n[3], const double v[3], double r[3]) {
  // v - 2(n.v)n is the mirror direction when n has unit length.
  double c = 2.0 * dot3(n, v), weight = 1.0;
  for (int k = 0; k < 3; ++k) r[k] = v[k] - c * n[k];
  if (v[1] <= 0) {
    // A tilted normal can send the reflection of a downward view further down, into the water.
    // With n = (0.6, 0.8, 0) and v = (0.8, -0.6, 0), r equals v; its Y is turned to 0.6 and the
    // weight falls to 1 - 0.6 = 0.4. The steeper the view, the less such a turned ray counts.
    if (r[1] < 0) r[1] = -r[1], weight = 1.0 - std::fabs(v[1]);
    // Lifts the ray off the horizon, so that a grazing one does not run along the water plane.
    // This changes its length, hence the normalising at the end.
    r[1] += 0.075;
  } else {
    if (r[1] > 0) r[1] = -r[1], weight = 1.0 - std::fabs(v[1]);
    r[1] -= 0.075;
  }
  normalise3(r);
  return weight;
}

int refract_view(const double n[3], const double v[3], double index, double out[3]) {
  // The sign tells which way the surface is crossed: b <= 0 runs against the normal and divides by
  // the index, b > 0 runs with it and multiplies. Both n and v must have unit length.
  double b = dot3(v, n);
  if (b <= 0) {
    // This is the squared cosine of the refracted angle. For a view straight along -n, b = -1 and
    // d = 1, and the ray goes on unbent.
    double d = 1.0 - (1.0 - b * b) / (index * index);
    if (d <= 0) {
      for (int k = 0; k < 3; ++k) out[k] = n[k];
      return 0;
    }
    for (int k = 0; k < 3; ++k) out[k] = (v[k] - b * n[k]) / index - std::sqrt(d) * n[k];
    return 1;
  }
  // With an index of 1.34 this reaches zero at about 48 degrees from the normal. At 60 degrees b =
  // 0.5 and d = 1 - 0.75 * 1.7956, about -0.35, so no ray gets out.
  double d = 1.0 - (1.0 - b * b) * index * index;
  if (d <= 0) {
    for (int k = 0; k < 3; ++k) out[k] = -n[k];
    return 0;
  }
  for (int k = 0; k < 3; ++k) out[k] = index * (v[k] - b * n[k]) + std::sqrt(d) * n[k];
  return 1;
}

double OceanShaderInstance::murk_factor(double distance) const {
  double visibility = settings.visibility_range->value;
  // The cases of a range of zero or less are settled first, which keeps the division below
  // defined: negative means perfectly clear water, zero means only the floor colour.
  if (visibility < 0) return 0.0;
  if (visibility == 0) return 1.0;
  // Distance and murkiness add up. A path of 5 with a range of 10 and a murkiness of 20 gives 0.5
  // + 0.2 = 0.7.
  double f = distance / visibility + settings.murkiness->value / 100.0;
  if (!(f > 0)) return 0.0;  // a NaN counts as clear
  return f > 1 ? 1.0 : f;
}

void OceanShaderInstance::untraced_colour(bool water, double colour[3]) const {
  byte_colour(water ? settings.floor_colour : settings.sky_colour, colour);
}

void OceanShaderInstance::trace_ray(HostShaderAccess *access, const double r[3], bool water,
                                    TracedRay kind, double colour[3], int &depth) const {
  double floor[3], sky[3];
  byte_colour(settings.floor_colour, floor);
  byte_colour(settings.sky_colour, sky);
  // Must open before the host traces, since a hit on the water re-enters evaluate and has to find
  // the raised count. With a limit of 1, evaluate raises it to 1 and this to 2; a nested evaluate
  // makes it 3 and stops tracing.
  DepthScope scope(depth);
  const double *p = access->world_position;
  // A distance of -1.0 means that nothing was hit. A host without a tracer is treated the same
  // way.
  double t = access->ray_trace ? access->ray_trace(p, r, colour) : -1.0;
  // No tracer has written the colour, and the clouds and haze below blend over it, so it starts
  // from black.
  if (!access->ray_trace) colour[0] = colour[1] = colour[2] = 0;
  // Tested before the depth, so a ray that leaves the scene gets its clouds and haze however deep
  // it is nested.
  if (t == -1.0) {
    if (water) {
      for (int k = 0; k < 3; ++k) colour[k] = floor[k];
    } else {
      int hits = clouds_along_ray(p, r, -1, colour);
      haze_over(p, r, -1, hits, colour);
    }
  } else if (depth > settings.ray_depth_limit) {
    if (water) {
      for (int k = 0; k < 3; ++k) colour[k] = floor[k];
    } else if (kind == TracedRay::reflected) {
      if (!air_present()) {
        // Without air the sky colour replaces what was hit, and the clouds are then drawn over it.
        for (int k = 0; k < 3; ++k) colour[k] = sky[k];
        clouds_along_ray(p, r, t, colour);
      } else {
        // What the ray hit lies in front of any cloud beyond it, and in
        // only the air up to it.
        int hits = clouds_along_ray(p, r, t, colour);
        haze_over(p, r, t, hits, colour);
      }
    } else {
      int hits = clouds_along_ray(p, r, t, colour);
      if (!air_present() || hits > 0)
        for (int k = 0; k < 3; ++k) colour[k] = sky[k];
      else
        haze_over(p, r, t, hits, colour);
    }
  } else if (water) {
    // The hit fades towards the floor colour with the length of the path. With m = 0.7, a black
    // floor and a white hit, 0.3 is left.
    double m = murk_factor(t);
    for (int k = 0; k < 3; ++k) colour[k] = floor[k] * m + (1 - m) * colour[k];
  } else {
    // A hit a few metres away gets the air of those metres, not the sky's.
    int hits = clouds_along_ray(p, r, t, colour);
    haze_over(p, r, t, hits, colour);
  }
}

double OceanShaderInstance::trace_reflection(HostShaderAccess *access, const double n[3],
                                             const double v[3], double colour[3],
                                             int &depth) const {
  // The reflected ray stays in the water on side -1.
  const bool water = side == -1;
  if (settings.reflection_switch->value == 0 || depth > settings.ray_depth_limit) {
    untraced_colour(water, colour);
    // Full weight, so the caller's reflectance stays as it is.
    return 1.0;
  }
  double r[3];
  const double weight = reflect_view(n, v, r);
  trace_ray(access, r, water, TracedRay::reflected, colour, depth);
  return weight;
}

void OceanShaderInstance::trace_refraction(HostShaderAccess *access, const double n[3],
                                           const double v[3], double colour[3], int &depth) const {
  // The refracted ray enters the water on side +1.
  const bool water = side == 1;
  if (settings.refraction_switch->value == 0 || depth > settings.ray_depth_limit) {
    untraced_colour(water, colour);
    return;
  }
  double r[3];
  // The first channel's index bends one ray for all three channels, so refraction does not split
  // colours.
  refract_view(n, v, settings.optics_params.refractive_index[0], r);
  normalise3(r);
  trace_ray(access, r, water, TracedRay::refracted, colour, depth);
}

void OceanShaderInstance::evaluate(HostShaderAccess *a) {
  // Outside init and cleanup there are no lights or models, and the host's shading record is left
  // untouched.
  if (!active) return;
  // The normal of the simulated surface, else the host's.
  double n[3] = {a->normal[0], a->normal[1], a->normal[2]};
  for (const OceanDisplacementInstance *ocean : oceans_)
    if (ocean->item_id == a->object) {
      // Replaces the host's normal with the one at this X and Z. Only the first instance attached
      // to the shaded object counts.
      ocean->surface_normal(a->world_position[0], a->world_position[2], n);
      break;
    }
  // Bumps, in engine axes. A bump without a model (added after init,
  // or whose model failed) is skipped.
  for (const std::unique_ptr<OceanBump> &bump : settings.bumps) {
    if (!bump->model) continue;
    double e[3], step = a->footprint;
    to_engine(n, e);
    double x = a->world_position[2], y = -a->world_position[0];
    // Each bump tilts the normal that the ones before it left, so the layers build up in list
    // order. The sample's footprint is the step in both directions.
    bump->model->tilt_normal_numeric(&step, &step, &x, &y, &e[0], &e[1], &e[2]);
    to_host(e, n);
  }
  // The view direction.
  double v[3];
  double length = a->ray_length;
  for (int k = 0; k < 3; ++k)
    v[k] = length != 0 ? (a->world_position[k] - a->ray_source[k]) / length : 0.0;
  // Reflectance.
  double ne[3], ve[3], R[3];
  to_engine(n, ne);
  to_engine(v, ve);
  int32_t s = side;
  optics->surface_reflectance(&ne[0], &ne[1], &ne[2], &ve[0], &ve[1], &ve[2], &s, &R[0], &R[1],
                              &R[2]);
  // Is the shaded item an object of the scene?
  int state = shading_state.load(std::memory_order_relaxed);
  // Several threads may get here at once. They search the same object list and store the same
  // answer, so relaxed ordering is enough.
  if (state == 0) {
    state = 1;
    if (host_item_info)
      for (HostItemID item = host_item_info->first(HOST_ITEM_OBJECT, HOST_ITEM_NONE); item;
           item = host_item_info->next(item))
        if (item == a->object) state = 2;
    shading_state.store(state, std::memory_order_relaxed);
  }
  // Rays: reflected and refracted colours.
  double reflection[3] = {0, 0, 0}, refraction[3] = {0, 0, 0};
  const bool rays = settings.ray_depth_limit != 0;
  if (rays && state == 2) {
    DepthScope scope(ocean_shader_ray_depth);
    double w = trace_reflection(a, n, v, reflection, ocean_shader_ray_depth);
    // The lowered weight also raises 1 - R, so what a turned reflection loses goes to the
    // refracted colour below.
    for (double &r : R) r *= w;
    trace_refraction(a, n, v, refraction, ocean_shader_ray_depth);
  } else if (state == 1) {
    // An item outside the scene traces no rays and takes the two flat colours instead.
    byte_colour(settings.sky_colour, reflection);
    byte_colour(settings.floor_colour, refraction);
  }
  // Lights: glitter and sky light.
  double S[3] = {0, 0, 0}, D[3] = {0, 0, 0};
  if (settings.glitter_switch->value != 0 && a->illuminate) {
    for (HostItemID light : lights) {
      double G[3] = {0, 0, 0}, L[3], C[3];
      if (!a->illuminate(light, a->world_position, L, C)) continue;
      if (air_present()) sunlight_through_air(a->world_position, L, C);
      // Where all three channels reflect completely, G stays zero and the call is saved.
      if (R[0] < 1.0 || R[1] < 1.0 || R[2] < 1.0) {
        double le[3];
        to_engine(L, le);
        optics->glitter(&ne[0], &ne[1], &ne[2], &ve[0], &ve[1], &ve[2], &le[0], &le[1], &le[2], &s,
                        &G[0], &G[1], &G[2]);
      }
      // When the host gives no light flags, the light contributes both parts.
      unsigned int flags =
          host_light_info && host_light_info->flags ? host_light_info->flags(light) : 0u;
      // L runs from the light to the spot, so light from above has a negative Y. At L[1] = -0.5
      // half of the light's colour is added.
      if (!(flags & HOST_LIGHT_FLAG_NO_DIFFUSE))
        for (int k = 0; k < 3; ++k) D[k] += -L[1] * C[k];
      if (!(flags & HOST_LIGHT_FLAG_NO_SPECULAR)) {
        // Dividing by the largest channel limits the glitter but keeps its hue: (2, 1, 0.5)
        // becomes (1, 0.5, 0.25).
        double m = max_of_three(G[0], G[1], G[2]);
        if (m > 1.0)
          for (double &g : G) g /= m;
        for (int k = 0; k < 3; ++k) S[k] += C[k] * G[k];
      }
    }
  }
  // Glitter scaled by its intensity.
  for (double &g : S) g *= settings.glitter_intensity->value / 100.0;
  // The colour, rescaled when asked.
  double F[3];
  for (int i = 0; i < 3; ++i) {
    // Seen from above, the part of the light that is not reflected scatters back out of the water;
    // seen from below, R takes that place.
    double sky_light = (side == 1 ? 1 - R[i] : R[i]) * scatter[i] * D[i];
    if (rays)
      F[i] = R[i] * reflection[i] + (1 - R[i]) * refraction[i] + sky_light + S[i];
    else
      F[i] = sky_light;
  }
  if (rays && (settings.colour_scaling == 1 || settings.colour_scaling == 2)) {
    double range = settings.max_rescale - settings.min_rescale;
    for (double &f : F) {
      // Negative colours are cut first, as a fractional power or a logarithm of one is not a
      // number. Gamma 0.45 turns 0.25 into about 0.54. In log form, 0.01 gives -2, which limits of
      // -3 and 0 map to about 0.33.
      double g = settings.colour_scaling == 1 ? std::pow(f > 0 ? f : 0.0, settings.scale_value)
                                              : std::log10(f > 0 ? f : 1e-30);
      // Equal limits leave the curve's value rather than divide by zero.
      f = range != 0 ? (g - settings.min_rescale) / range : g - settings.min_rescale;
    }
  }
  // The shading record.
  for (int k = 0; k < 3; ++k) a->color[k] = F[k];
  if (rays) {
    // The colour is already fully lit, so the host is told to show it as it is and not to light it
    // again.
    a->luminous = 1.0;
    a->diffuse = 0.0;
  } else {
    // With a ray depth limit of 0 the host does the mirroring and refraction itself, and gets the
    // index, the bumped normal and the weights for it. Mirror and transparency add up to 1.
    double index = settings.optics_params.refractive_index[0];
    a->eta = side == 1 ? index : 1.0 / index;
    for (int k = 0; k < 3; ++k) a->normal[k] = n[k];
    a->mirror = R[0];
    a->transparency = 1.0 - R[0];
    a->specular = S[0];
  }
  // The picture laid over the surface.
  const HostImageList *images = ocean_shader_image_list;
  if (!settings.picture || !images) return;
  int w = 0, h = 0;
  images->size(settings.picture, &w, &h);
  double scale = settings.picture_scale->value;
  // A scale of zero or one that is not finite would spoil the division below, so the picture is
  // then left out.
  if (w <= 0 || h <= 0 || !(scale != 0) || !std::isfinite(scale)) return;
  double dx = a->world_position[0] - settings.picture_x->value;
  double dz = -a->world_position[2] - settings.picture_y->value;
  double r = settings.picture_rotation->value * osmira::kPi / 180.0;
  // The scale is world units per pixel, and the picture's centre lies at its X and Y. For a
  // picture 640 wide with scale 0.5 and no rotation, a spot 10 units along X falls on pixel 20 +
  // 320 = 340.
  double p = (std::cos(r) * dx - std::sin(r) * dz) / scale + w / 2;
  double q = (std::sin(r) * dx + std::cos(r) * dz) / scale + h / 2;
  if (!std::isfinite(p) || !std::isfinite(q)) return;
  // The animatable value is truncated, so 0.9 still counts as no tiling.
  if (static_cast<int>(settings.picture_tiling->value) != 0) {
    p = std::fmod(p, w);
    q = std::fmod(q, h);
    // fmod keeps the sign of its first argument, so spots before the first column come out
    // negative and are shifted up: -10 at width 640 becomes 629.
    if (p < 0) p += w - 1;
    if (q < 0) q += h - 1;
  } else if (p < 0 || p >= w || q < 0 || q >= h) {
    return;
  }
  double sample[3] = {0, 0, 0};
  images->rgb_spot(settings.picture, p, q, a->footprint, 1, sample);
  // The picture is added to the water's colour, not mixed with it, and comes after the rescaling,
  // which therefore does not touch it. Water of 0.2 and a sample of 0.5 at opacity 0.5 give 0.45.
  for (int k = 0; k < 3; ++k) a->color[k] += settings.picture_opacity->value * sample[k];
}
