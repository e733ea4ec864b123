/*
 * Builds and runs an ocean surface held in one composite grid: two wind-wave lattices, plus a list
 * of swell, ripple, wake, disturbance and displacement elements that each fill the data array of
 * an auxiliary grid. The primary waves have to be allocated first, because the composite grid is
 * created with them. A recipe describes each added element, and one shared path turns it into an
 * auxiliary grid, an element and a list node whose id the later calls use. Evolving brings the
 * elements to a time and shifts their grids; height, slope, normal and image queries then read the
 * composite grid.
 */
#include "engine/ocean_surface.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/diagnostics.h"
#include "engine/disturbance_grid.h"
#include "engine/ripple.h"
#include "engine/swell.h"
#include "engine/wake.h"
#include "engine/wind_sea.h"

namespace osmira {

namespace {

// "<class>::<op> <reason>" to the sink.
void report(const char *op, const char *reason) {
  // A longer message is cut to 255 characters, since snprintf stops at the buffer size and still
  // ends the text with a zero. An op of "remove_swell" with the reason "invalid id " gives
  // "PGOceanSurface::remove_swell invalid id ".
  char text[256];
  std::snprintf(text, sizeof text, "PGOceanSurface::%s %s", op, reason);
  no_op(text, 0, 0);
}

// The format has to hold exactly one %s, which takes the kind word: "unable to create new %s "
// with "wake" becomes "unable to create new wake ". It is used as a format string, so callers pass
// fixed literals and never user text.
void report_kind(const char *op, const char *fmt, const char *kind) {
  char reason[160];
  std::snprintf(reason, sizeof reason, fmt, kind);
  report(op, reason);
}

// The composite grid reads a rotated auxiliary grid at R(angle) (p + o);
// an element whose lattice x axis points along `heading` on the surface is
// therefore turned by -heading, the one rotation its offset, its sources
// and the grid's slopes all assume.
double grid_angle(double heading) { return -heading; }

// The flags wrap, type and rotate are neighbouring integers, so swapped arguments compile without
// complaint. Swells pass 1, 0, 0; ripples pass their periodicity flag, 1, 0; the kinds that turn
// with a heading pass 0, 0, 1 and a real angle.
AuxGrid aux_descriptor(int32_t nx, int32_t ny, double dx, double dy, int32_t wrap, int32_t type,
                       int32_t rotate, double angle) {
  AuxGrid a;
  a.nx = nx;
  a.ny = ny;
  a.dx = dx;
  a.dy = dy;
  a.wrap = wrap;
  a.type = type;
  a.rotate = rotate;
  a.angle = angle;
  return a;
}

// Point count a planar element lattice may have (as the spectral ones).
bool plain_lattice_ok(int32_t nx, int32_t ny, double dx, double dy) {
  // The product is taken in 64 bits and tested on its own, as two permitted sides can still make
  // too many points: 4096 by 4096 is exactly 2^24 and passes, while 16384 by 1025 fails.
  return nx >= 2 && ny >= 2 && nx <= 16384 && ny <= 16384 &&
         int64_t(nx) * int64_t(ny) <= (int64_t(1) << 24) && positive_finite(dx) &&
         positive_finite(dy);
}

}  // namespace

// ---------------------------------------------------------------------------
// Disturbance list

PGOceanDisturbanceList::~PGOceanDisturbanceList() {
  // Only the nodes are freed here. The elements belong to the surface, whose destructor deletes
  // them before this member is destroyed.
  Node *n = first_;
  while (n) {
    Node *next = n->next;
    delete n;
    n = next;
  }
}

// Appends at the tail, so walking the list visits elements in the order they were added. The
// result is the new id, with 0 kept for failure. The element stays the caller's to delete when 0
// comes back.
int32_t PGOceanDisturbanceList::add_node(PGOceanSurfaceElement *element) {
  // Stops before the counter would overflow. INT32_MAX itself can still be issued as the last id.
  if (last_id_ == INT32_MAX) {
    no_op("PGOceanDisturbanceList::add_node  unable to allocate node ", 0, 0);
    return 0;
  }
  Node *n = new (std::nothrow) Node{0, nullptr, last_, element};
  if (!n) {
    no_op("PGOceanDisturbanceList::add_node  unable to allocate node ", 0, 0);
    return 0;
  }
  // The id is drawn only after the node exists, so a failed allocation uses none up. Ids only
  // count upwards, and a removed id therefore cannot come to mean a newer element.
  n->id = ++last_id_;
  if (last_)
    last_->next = n;
  else
    first_ = n;
  last_ = n;
  ++count_;
  return n->id;
}

// Linear search from the head; an unknown id gives null. The pointer stays valid until that node
// is removed, even when its element is replaced.
PGOceanDisturbanceList::Node *PGOceanDisturbanceList::find_node(int32_t id) const {
  for (Node *n = first_; n; n = n->next)
    if (n->id == id) return n;
  return nullptr;
}

// Unlinks and frees the node but leaves its element alone, so the caller needs its own copy of the
// element pointer. Returns the id, or 0 when nothing was removed.
int32_t PGOceanDisturbanceList::remove_node(int32_t id) {
  Node *n = find_node(id);
  if (!n) {
    no_op("WARNING:  PGOceanDisturbanceList unable to find id ", 0, 0);
    return 0;
  }
  // A node with no neighbours must be the only one in the list. If the count says otherwise the
  // links are damaged, and unlinking would set both ends to null and lose the remaining nodes.
  if (!n->previous && !n->next && count_ != 1) {
    no_op("corrupt element PGOceanDisturbanceList ", 0, 0);
    return 0;
  }
  // A missing neighbour means the node is an end of the list, so first_ or last_ moves instead of
  // a link. Removing the only node takes both else branches and leaves both ends null.
  if (n->previous)
    n->previous->next = n->next;
  else
    first_ = n->next;
  if (n->next)
    n->next->previous = n->previous;
  else
    last_ = n->previous;
  --count_;
  delete n;
  return id;
}

// ---------------------------------------------------------------------------
// Element kinds: how each is checked, placed on its auxiliary grid and made.

struct PGOceanSurface::ElementRecipe {
  // One recipe serves both adding and re-creating, so it carries the operation name for each; the
  // path that runs picks the one to report under.
  const char *add_op;
  const char *reallocate_op;
  const char *kind;
  // Worked out while the recipe is built and read before any grid is requested, so a refused
  // record reaches neither make nor prefill.
  bool sizes_ok;
  AuxGrid aux;
  // Makes the element on a data array (null when refused).
  PGOceanSurfaceElement *(*make)(const void *record, float *data, const PGOceanEnvironment &env);
  // Untyped on purpose, so that one path handles all kinds. The make and prefill functions cast it
  // back, so all three must belong to the same record type. The recipe only borrows the record,
  // which has to outlive the call.
  const void *record;
  // Checks that a listed element is of this recipe's kind before it is replaced, so that a swell
  // id cannot be turned into a ripple.
  bool (*is_kind)(PGOceanSurfaceElement *);
  // Fills a new data array before the element is made (or null).
  void (*prefill)(const void *record, float *data);
};

namespace {

// A null element counts as not being of the kind, since dynamic_cast of a null pointer yields
// null.
template <class E>
bool is_a(PGOceanSurfaceElement *e) {
  return dynamic_cast<E *>(e) != nullptr;
}

// The common creation fields of an element on a data array.
void fill_base(PGOceanElementParams &p, int32_t nx, int32_t ny, double dx, double dy, float *data,
               int32_t seed, const PGOceanEnvironment &env) {
  p.nx = nx;
  p.ny = ny;
  p.dx = dx;
  p.dy = dy;
  p.data = data;
  p.random_seed = seed;
  // The looping comes from the surface's environment and not from the record, so an element added
  // later repeats with the same period as those that set_environment has already updated.
  p.loop_flag = env.time_periodic_flag;
  p.loop_period = env.time_period;
}

// The record holds one lattice size and one spacing, which are used for both axes. Its random seed
// goes into the common fields and again into the swell's own seed. A null result means that the
// allocation failed.
PGOceanSurfaceElement *make_swell(const void *rec, float *data, const PGOceanEnvironment &env) {
  const SwellParams &s = *static_cast<const SwellParams *>(rec);
  SwellElementParams p;
  fill_base(p, s.lattice_size, s.lattice_size, s.lattice_spacing, s.lattice_spacing, data,
            s.random_seed, env);
  p.reference_time = s.reference_time;
  p.height = s.height;
  p.wave_length = s.wave_length;
  p.long_width = s.long_width;
  p.trans_width = s.trans_width;
  p.direction = s.direction;
  p.swell_seed = s.random_seed;
  return new (std::nothrow) PGOceanSurfaceGridElement_swell(p);
}

PGOceanSurfaceElement *make_ripple(const void *rec, float *data, const PGOceanEnvironment &env) {
  const RippleParams &r = *static_cast<const RippleParams *>(rec);
  RippleElementParams p;
  // A ripple is a single row of samples, with ny equal to 1. This has to match the auxiliary grid
  // descriptor, which also asks for one row, because the element works on that grid's array.
  fill_base(p, r.lattice_size, 1, r.lattice_spacing, r.lattice_spacing, data, 0, env);
  p.radius = r.radius;
  p.impact_velocity = r.impact_velocity;
  p.impact_time = r.impact_time;
  p.expansion_rate = r.expansion_rate;
  p.linear_rescale = r.linear_rescale;
  p.x_impact_location = r.x_impact_location;
  p.y_impact_location = r.y_impact_location;
  return new (std::nothrow) PGOceanSurfaceElement_ripple(p);
}

PGOceanSurfaceElement *make_wake(const void *rec, float *data, const PGOceanEnvironment &env) {
  const WakeParams &w = *static_cast<const WakeParams *>(rec);
  WakeElementParams p;
  fill_base(p, w.lattice_size, w.lattice_size, w.lattice_spacing, w.lattice_spacing, data, 0, env);
  // The record has no counterpart for the name, the steady flag, the hull shape and the reference
  // speed, so every wake made here gets the same fixed values for them.
  std::strcpy(p.name, "null.dat");
  p.boat_speed = w.boat_speed;
  p.boat_direction = w.boat_direction;
  p.x_start = w.x_start;
  p.y_start = w.y_start;
  p.t_start = w.t_start;
  p.steady_wake = 1;
  p.hull_shape = 1;
  p.boat_length = w.boat_length;
  p.boat_width = w.boat_width;
  p.boat_depth = w.boat_depth;
  // The sign flips between the record and the element: a record damping of 0.2 is handed over as
  // -0.2.
  p.damping = -w.damping;
  p.reference_speed = 10.0;
  return new (std::nothrow) PGOceanSurfaceElement_wake(p);
}

PGOceanSurfaceElement *make_disturbance(const void *rec, float *data,
                                        const PGOceanEnvironment &env) {
  const DisturbanceGridParams &g = *static_cast<const DisturbanceGridParams *>(rec);
  DisturbanceGridElementParams p;
  fill_base(p, g.nx, g.ny, g.dx, g.dy, data, 0, env);
  p.start_time = g.start_time;
  p.time_step = g.time_step;
  p.x = g.x;
  p.y = g.y;
  // The element gets the angle as given, while the auxiliary grid gets it negated through
  // grid_angle. The two values describe one placement and must come from the same record.
  p.angle = g.angle;
  return new (std::nothrow) PGOceanSurfaceElement_disturbance_grid(p);
}

// The heights are not passed on here. prefill_displacement has already copied them into the data
// array by the time this runs.
PGOceanSurfaceElement *make_displacement(const void *rec, float *data,
                                         const PGOceanEnvironment &env) {
  const DisplacementGridParams &g = *static_cast<const DisplacementGridParams *>(rec);
  DisplacementGridElementParams p;
  fill_base(p, g.nx, g.ny, g.dx, g.dy, data, 0, env);
  p.x = g.x;
  p.y = g.y;
  p.angle = g.angle;
  return new (std::nothrow) PGOceanSurfaceElement_displacement_grid(p);
}

void prefill_displacement(const void *rec, float *data) {
  const DisplacementGridParams &g = *static_cast<const DisplacementGridParams *>(rec);
  // The caller's array must hold nx * ny floats; a 100 by 50 grid copies 5000 of them, or 20000
  // bytes with four-byte floats. The casts make the product a size_t before it can overflow 32
  // bits. A null heights pointer has been refused by displacement_sizes_ok.
  std::memcpy(data, g.heights, sizeof(float) * size_t(g.nx) * size_t(g.ny));
}

}  // namespace

// ---------------------------------------------------------------------------

PGOceanSurface::PGOceanSurface(const PGOceanEnvironment &environment) : environment_(environment) {}

// The surface owns its elements: any still listed go with it (before the
// grid that holds their arrays).
PGOceanSurface::~PGOceanSurface() {
  // The element pointer is cleared after the delete, so the nodes, which the list's own destructor
  // frees later, do not keep a dangling address.
  for (auto *n = disturbances_.first(); n; n = n->next) {
    delete n->element;
    n->element = nullptr;
  }
  delete_primary_elements();
  delete grid_;
}

// Copies the curvature settings of the environment into the current grid. It acts on grid_, so it
// has to run again whenever that pointer is given a new grid, and it does nothing while there is
// none.
void PGOceanSurface::apply_curvature() {
  if (!grid_) return;
  // A radius that is not a positive number cannot curve the surface.
  bool curved =
      environment_.surface_type_flag == 1 && positive_finite(environment_.radius_of_surface);
  grid_->curvature_on = curved ? 1 : 0;
  grid_->surface_radius = curved ? environment_.radius_of_surface : 99999999.0;
}

// Existing elements are brought in line with the new environment at once: each gets the loop
// period or has it cleared. Elements made afterwards take the same values through fill_base or
// build_primary_elements.
void PGOceanSurface::set_environment(const PGOceanEnvironment *environment) {
  environment_ = *environment;
  apply_curvature();
  PGOceanSurfaceElement *primaries[2] = {large_element_, small_element_};
  auto apply = [&](PGOceanSurfaceElement *e) {
    if (!e) return;
    if (environment_.time_periodic_flag)
      e->set_loop_period(&environment_.time_period);
    else
      e->clear_loop_period();
  };
  for (PGOceanSurfaceElement *e : primaries) apply(e);
  for (auto *n = disturbances_.first(); n; n = n->next) apply(n->element);
}

// Hands out a borrowed pointer, null before the primary waves are allocated. Re-allocating or
// freeing the primary waves deletes this grid, so callers must fetch the pointer again afterwards.
void PGOceanSurface::get_grid(PGGridMulti **grid) { *grid = grid_; }

// Clears both pointers, so a second call has nothing left to delete. The height arrays are part of
// the grid and are not released here.
void PGOceanSurface::delete_primary_elements() {
  delete small_element_;
  delete large_element_;
  small_element_ = nullptr;
  large_element_ = nullptr;
}

// Makes both wind-sea elements on the arrays of grid_, which must already be the new grid with its
// auxiliary entry 0 present. Whatever small_element_ and large_element_ point at is deleted first,
// so a caller that wants to keep the old pair has to move the pointers away beforehand.
int PGOceanSurface::build_primary_elements(const PrimaryWaveParams &p) {
  delete_primary_elements();
  int32_t n = p.lattice_size;
  WindSeaElementParams e;
  e.nx = e.ny = n;
  e.loop_flag = environment_.time_periodic_flag;
  e.loop_period = environment_.time_period;
  e.spectrum_kind = 104;
  e.wind_speed = p.wind_speed;
  e.wind_direction = p.wind_direction;
  e.reference_time = p.reference_time;
  e.glassy_scale = p.glassy_scale;
  e.linear_rescale = p.linear_rescale;

  // Both elements start from the same wind, time and looping values and differ only in spacing,
  // array, seed and band.
  WindSeaElementParams small = e;
  small.dx = small.dy = p.small_lattice_spacing;
  small.data = grid_->data;
  small.random_seed = p.random_seed_small;
  // Each element gets band edges computed from the other lattice's spacing. An n-point lattice of
  // spacing d spans frequencies from 1/(n d), one wave across the lattice, to 1/(2 d), two points
  // per wave. With n = 256 and a large spacing of 2.0, the small element receives 1/512 to 1/4.
  small.band_low = 1.0 / (n * p.large_lattice_spacing);
  small.band_high = 1.0 / (2.0 * p.large_lattice_spacing);

  WindSeaElementParams large = e;
  large.dx = large.dy = p.large_lattice_spacing;
  // The large lattice lives in auxiliary entry 0, while the small one uses the grid's main array.
  // Added elements therefore take entries from 1 on.
  large.data = grid_->aux_data[0];
  large.random_seed = p.random_seed_large;
  large.band_low = 1.0 / (n * p.small_lattice_spacing);
  large.band_high = 1.0 / (2.0 * p.small_lattice_spacing);

  // The new elements stay in local pointers until both have generated their spectra. On a failure
  // the members are still null, so no half-made pair is left behind.
  auto *s = new (std::nothrow) PGOceanSurfaceGridElement_primary(small);
  if (!s || !s->generate_kspace()) {
    delete s;
    no_op(" PGOceanSurface::allocate_primary_waves  unable to allocate small wave grid", 0, 0);
    return 0;
  }
  auto *l = new (std::nothrow) PGOceanSurfaceGridElement_primary(large);
  if (!l || !l->generate_kspace()) {
    delete l;
    delete s;
    no_op(" PGOceanSurface::allocate_primary_waves unable to allocate primary wave grid", 0, 0);
    return 0;
  }
  small_element_ = s;
  large_element_ = l;
  return 1;
}

namespace {
// Only one lattice size is checked because both lattices share it; the two spacings are checked
// separately.
bool primary_record_ok(const PrimaryWaveParams &p) {
  return lattice_size_ok(p.lattice_size, p.lattice_size, "PGOceanSurface primary waves ") &&
         positive_finite(p.small_lattice_spacing) && positive_finite(p.large_lattice_spacing);
}
}  // namespace

// Creates the composite grid and the primary waves together. A second call is refused while they
// exist; reallocate_primary_waves is the way to change sizes then.
int PGOceanSurface::allocate_primary_waves(const PrimaryWaveParams *params) {
  if (primary_allocated_) {
    no_op(" PGOceanSurface::allocate_primary_waves  waves already allocated", 0, 0);
    return 0;
  }
  const PrimaryWaveParams &p = *params;
  if (!primary_record_ok(p)) {
    no_op(" PGOceanSurface::allocate_primary_waves  wave grid allocation failed", 0, 0);
    return 0;
  }
  int32_t n = p.lattice_size;
  PGGridMulti *g =
      new (std::nothrow) PGGridMulti(n, n, p.small_lattice_spacing, p.small_lattice_spacing, n, n,
                                     p.large_lattice_spacing, p.large_lattice_spacing);
  // The nothrow new reports only a failure to get the object itself. The arrays made inside the
  // constructor have to be tested one by one, including the first auxiliary array that the large
  // element will write to.
  if (!g || !g->data || g->aux_count < 1 || !g->aux_data[0]) {
    delete g;
    no_op(" PGOceanSurface::allocate_primary_waves  wave grid allocation failed", 0, 0);
    return 0;
  }
  delete grid_;
  grid_ = g;
  // Both lattices are set to wrap: the main one through its two flags, the large one as auxiliary
  // entry 0.
  grid_->wrap_x = grid_->wrap_y = 1;
  int32_t zero = 0;
  grid_->set_aux_wrap_on(&zero);
  apply_curvature();
  // Without its elements the grid is of no use, so it is dropped and the surface returns to the
  // unallocated state, from which another call may try again.
  if (!build_primary_elements(p)) {
    delete grid_;
    grid_ = nullptr;
    primary_allocated_ = 0;
    return 0;
  }
  primary_allocated_ = 1;
  return 1;
}

// Passes the same pointers to both elements, so that the two lattices keep one wind and one
// reference time. With no primary waves the loop changes nothing, and the result is still 1.
int PGOceanSurface::reset_primary_wave_parameters(const double *wind_direction,
                                                  const double *wind_speed,
                                                  const double *glassy_scale,
                                                  const double *linear_rescale,
                                                  const double *reference_time) {
  for (auto *e : {large_element_, small_element_})
    if (e)
      e->set_spectrum_parameters(wind_direction, wind_speed, glassy_scale, linear_rescale,
                                 reference_time);
  return 1;
}

// The new grid and elements are made while the old ones still stand; only
// once both exist do the listed elements' auxiliary grids and the
// reflecting lines move over and the old grid and elements go.  A failure
// anywhere leaves the surface as it was.
int PGOceanSurface::reallocate_primary_waves(const PrimaryWaveParams *params) {
  // With nothing to preserve this is a plain allocation. The flag is cleared first because
  // allocate_primary_waves refuses to run while it is set.
  if (!primary_allocated_ || !grid_) {
    primary_allocated_ = 0;
    return allocate_primary_waves(params);
  }
  const PrimaryWaveParams &p = *params;
  if (!primary_record_ok(p)) {
    report("reallocate_primary_waves", "unable to allocate small grid ");
    return 0;
  }
  int32_t n = p.lattice_size;
  PGGridMulti *g =
      new (std::nothrow) PGGridMulti(n, n, p.small_lattice_spacing, p.small_lattice_spacing, n, n,
                                     p.large_lattice_spacing, p.large_lattice_spacing);
  if (!g || !g->data || g->aux_count < 1 || !g->aux_data[0]) {
    delete g;
    report("reallocate_primary_waves", "unable to allocate small grid ");
    return 0;
  }
  PGGridMulti *old_grid = grid_;
  PGOceanSurfaceGridElement_primary *old_small = small_element_;
  PGOceanSurfaceGridElement_primary *old_large = large_element_;
  // build_primary_elements deletes whatever these members point at. Clearing them first keeps the
  // old pair alive in the local pointers, ready to be put back.
  small_element_ = large_element_ = nullptr;
  grid_ = g;
  if (!build_primary_elements(p)) {
    // The failed build has already deleted its own elements, so nothing refers to the new grid any
    // more and the old grid and pair can simply be reinstated.
    delete g;
    grid_ = old_grid;
    small_element_ = old_small;
    large_element_ = old_large;
    report("reallocate_primary_waves", "unable to initialize primary waves ");
    return 0;
  }
  // Hand the listed elements' auxiliary grids (entries 1 on) and the lines
  // to the new grid; their arrays change owner, not address.
  for (int b = 1; b < old_grid->aux_count; ++b) {
    // Every per-entry field has to move, including the inverse spacings, the sine and cosine and
    // the offset. An entry field added to the grid later needs a line here, or listed elements
    // would lose it on a re-allocation.
    g->aux_nx[b] = old_grid->aux_nx[b];
    g->aux_ny[b] = old_grid->aux_ny[b];
    g->aux_dx[b] = old_grid->aux_dx[b];
    g->aux_dy[b] = old_grid->aux_dy[b];
    g->aux_inv_spacing[b][0] = old_grid->aux_inv_spacing[b][0];
    g->aux_inv_spacing[b][1] = old_grid->aux_inv_spacing[b][1];
    g->aux_wrap[b] = old_grid->aux_wrap[b];
    g->aux_type[b] = old_grid->aux_type[b];
    g->aux_rotate[b] = old_grid->aux_rotate[b];
    g->aux_cos[b] = old_grid->aux_cos[b];
    g->aux_sin[b] = old_grid->aux_sin[b];
    g->aux_offset[b][0] = old_grid->aux_offset[b][0];
    g->aux_offset[b][1] = old_grid->aux_offset[b][1];
    g->aux_data[b] = old_grid->aux_data[b];
    // Exactly one grid may own an array. Without this the old grid would still hold the address
    // when it is deleted below, while the elements go on writing there.
    old_grid->aux_data[b] = nullptr;
  }
  // With an old count of 3, entries 1 and 2 have moved: the new grid now counts 3 and the old one
  // keeps only entry 0, its own large lattice.
  g->aux_count = old_grid->aux_count;
  old_grid->aux_count = 1;
  for (int k = 0; k < old_grid->line_count; ++k)
    g->add_reflecting_line(&old_grid->line_x[k], &old_grid->line_y[k], &old_grid->line_angle[k]);
  g->wrap_x = g->wrap_y = 1;
  int32_t zero = 0;
  g->set_aux_wrap_on(&zero);
  apply_curvature();
  // The old elements go before the grid whose arrays they use, the same order as in the
  // destructor.
  delete old_small;
  delete old_large;
  delete old_grid;
  return 1;
}

// Takes the surface back to its unallocated state. The reflecting lines are held by the grid and
// vanish with it. Returns 0 if there was nothing to free.
int PGOceanSurface::free_primary_waves() {
  if (!primary_allocated_) return 0;
  // Elements still listed write into arrays of the grid about to go: they
  // go with it, and their ids with them (ids are not issued again).
  while (auto *n = disturbances_.first()) {
    // The head is taken afresh on each pass because remove_node frees the node. The element has to
    // be deleted first, as the node holds the pointer to it.
    delete n->element;
    disturbances_.remove_node(n->id);
  }
  delete_primary_elements();
  delete grid_;
  grid_ = nullptr;
  primary_allocated_ = 0;
  return 1;
}

// Gives access to an element of whatever kind. The surface remains the owner, and the pointer
// dangles once the element is re-created, removed or freed with the primary waves. On an unknown
// id the output is left unwritten.
int PGOceanSurface::get_bare_pointer(const int32_t *id, PGOceanSurfaceElement **element) {
  auto *n = disturbances_.find_node(*id);
  if (!n) {
    report("get_bare_pointer", "invalid id ");
    return 0;
  }
  *element = n->element;
  return 1;
}

// Looks up an id and checks the kind in one step. An unknown id and an id of another kind give the
// same report and a null result, so callers need a single test.
template <class E>
E *PGOceanSurface::find_element(const int32_t *id, const char *op) {
  auto *n = disturbances_.find_node(*id);
  E *e = n ? dynamic_cast<E *>(n->element) : nullptr;
  if (!e) report(op, "invalid id ");
  return e;
}

// ---------------------------------------------------------------------------
// Adding, re-creating and removing elements

// Makes an element of the recipe on a new auxiliary grid, or takes every
// part apart again and reports with the texts of the operation: `grid_text`
// when no grid can be added, `create_fmt` and `init_fmt` (with the kind
// word) when the element cannot be made or initialised.
PGOceanSurfaceElement *PGOceanSurface::make_on_new_grid(const ElementRecipe &recipe, const char *op,
                                                        const char *grid_text,
                                                        const char *create_fmt,
                                                        const char *init_fmt) {
  // A refused record and a failed grid request both leave data null and share one report.
  float *data = recipe.sizes_ok ? grid_->add_aux_grid(&recipe.aux) : nullptr;
  if (!data) {
    report(op, grid_text);
    return nullptr;
  }
  // The array is filled before the element is made, so the element already finds its heights there
  // when it is constructed and initialised.
  if (recipe.prefill) recipe.prefill(recipe.record, data);
  PGOceanSurfaceElement *e = recipe.make(recipe.record, data, environment_);
  if (!e) {
    grid_->remove_aux_grid(data);
    report_kind(op, create_fmt, recipe.kind);
    return nullptr;
  }
  // The element becomes usable only after this step succeeds. On failure the auxiliary grid and
  // the element are both undone, so the caller has nothing to clean up.
  if (!e->generate_kspace()) {
    grid_->remove_aux_grid(data);
    delete e;
    report_kind(op, init_fmt, recipe.kind);
    return nullptr;
  }
  return e;
}

// Makes the element first and lists it last, so only a fully initialised element can be found by
// id. Fails with 0 when the primary waves, and with them the grid, are absent.
int32_t PGOceanSurface::add_element(const ElementRecipe &recipe) {
  if (!grid_) {
    report(recipe.add_op, " unable to add new grid ");
    return 0;
  }
  PGOceanSurfaceElement *e =
      make_on_new_grid(recipe, recipe.add_op, " unable to add new grid ",
                       "unable to create new %s ", "unable to initialize new %s ");
  if (!e) return 0;
  int32_t id = disturbances_.add_node(e);
  if (!id) {
    // The grid entry is found by the address of its data array, so the address has to be read from
    // the element before the element is deleted.
    grid_->remove_aux_grid(e->get_data());
    delete e;
    report_kind(recipe.add_op, "unable to add %s to disturbance list ", recipe.kind);
    return 0;
  }
  return id;
}

// The replacement is made on a new auxiliary grid before the old element
// and its grid go, so that a failure leaves the old one listed and intact.
int32_t PGOceanSurface::reallocate_element(const int32_t *id, const ElementRecipe &recipe) {
  auto *node = disturbances_.find_node(*id);
  if (!node || !recipe.is_kind(node->element)) {
    report(recipe.reallocate_op, "invalid id ");
    return 0;
  }
  PGOceanSurfaceElement *old = node->element;
  // Confirms that the old array really belongs to the current grid before anything new is made,
  // since it has to be removed from there at the end.
  if (!grid_ || grid_->find_aux_grid(old->get_data()) < 0) {
    report(recipe.reallocate_op, "bad grid pointer, unable to reallocate grid ");
    return 0;
  }
  // Old and new auxiliary grids exist side by side for a while, so the composite grid needs room
  // for one more entry even when the new size is smaller.
  PGOceanSurfaceElement *e =
      make_on_new_grid(recipe, recipe.reallocate_op, "unable to reallocate grid ",
                       "unable to re-create %s ", "unable to re-initialize %s ");
  if (!e) return 0;
  grid_->remove_aux_grid(old->get_data());
  delete old;
  // The node is kept and only its element changes, so the id and the place in the list stay the
  // same. Pointers obtained earlier from get_bare_pointer do not.
  node->element = e;
  return *id;
}

// Checks only that the id exists, not its kind; the public remove methods test the kind first.
// Without that test remove_swell could delete a ripple.
int32_t PGOceanSurface::remove_element(const int32_t *id, const char *op, const char *kind) {
  auto *node = disturbances_.find_node(*id);
  if (!node) {
    report(op, "invalid id ");
    return 0;
  }
  PGOceanSurfaceElement *e = node->element;
  if (!grid_ || !grid_->remove_aux_grid(e->get_data())) {
    report_kind(op, "bad grid pointer, unable to delete %s grid ", kind);
    return 0;
  }
  // The node goes before the element, so that nothing listed is freed.
  if (!disturbances_.remove_node(*id)) {
    report_kind(op, "bad id, unable to remove %s node ", kind);
    return 0;
  }
  delete e;
  return *id;
}

namespace {

bool swell_sizes_ok(const SwellParams &s) {
  return lattice_size_ok(s.lattice_size, s.lattice_size, "PGOceanSurface swell ") &&
         positive_finite(s.lattice_spacing);
}

// A ripple is one row, so it is held to the sample limits of its own class and not to the planar
// lattice limits.
bool ripple_sizes_ok(const RippleParams &r) {
  return r.lattice_size >= PGOceanSurfaceElement_ripple::kMinSamples &&
         r.lattice_size <= PGOceanSurfaceElement_ripple::kMaxSamples &&
         positive_finite(r.lattice_spacing);
}

bool wake_sizes_ok(const WakeParams &w) {
  // The size is tested as a lattice twice as long in one direction. The limit comes first, so that
  // doubling a huge size cannot overflow: 8192 doubles to 16384.
  return w.lattice_size <= 8192 &&
         lattice_size_ok(2 * w.lattice_size, w.lattice_size, "PGOceanSurface wake ") &&
         positive_finite(w.lattice_spacing);
}

bool disturbance_sizes_ok(const DisturbanceGridParams &g) {
  // The time step is tested together with the spacings here, because a step that is stable on a
  // coarse lattice may be unstable on a finer one.
  return lattice_size_ok(g.nx, g.ny, "PGOceanSurface disturbance grid ") &&
         PGOceanSurfaceElement_disturbance_grid::time_step_stable(g.time_step, g.dx, g.dy);
}

bool displacement_sizes_ok(const DisplacementGridParams &g) {
  // The pointer test guards prefill_displacement, which copies from heights without looking.
  return g.heights && plain_lattice_ok(g.nx, g.ny, g.dx, g.dy);
}

}  // namespace

// Fills the ElementRecipe fields by position, so the argument order must follow the member order.
// The type argument supplies the kind test and has to match the maker and the record.
#define OCEAN_RECIPE(op_add, op_realloc, kind_word, ok, auxd, maker, rec, type, pre) \
  ElementRecipe { op_add, op_realloc, kind_word, ok, auxd, maker, rec, &is_a<type>, pre }

// The auxiliary grid wraps and is not rotated; the swell's direction goes to the element instead,
// through make_swell.
int32_t PGOceanSurface::add_new_swell(const SwellParams *p) {
  AuxGrid a = aux_descriptor(p->lattice_size, p->lattice_size, p->lattice_spacing,
                             p->lattice_spacing, 1, 0, 0, 0.0);
  return add_element(OCEAN_RECIPE("add_new_swell", "reallocate_swell", "swell", swell_sizes_ok(*p),
                                  a, &make_swell, p, PGOceanSurfaceGridElement_swell, nullptr));
}

// The descriptor and the recipe must stay the same as in add_new_swell, otherwise a re-created
// swell would be laid out differently from a new one.
int32_t PGOceanSurface::reallocate_swell(const int32_t *id, const SwellParams *p) {
  AuxGrid a = aux_descriptor(p->lattice_size, p->lattice_size, p->lattice_spacing,
                             p->lattice_spacing, 1, 0, 0, 0.0);
  return reallocate_element(
      id, OCEAN_RECIPE("add_new_swell", "reallocate_swell", "swell", swell_sizes_ok(*p), a,
                       &make_swell, p, PGOceanSurfaceGridElement_swell, nullptr));
}

// Changes the wave parameters in place, keeping lattice, array and id. A new lattice size or
// spacing needs reallocate_swell.
int32_t PGOceanSurface::reset_swell_parameters(const int32_t *id, const double *height,
                                               const double *wave_length, const double *long_width,
                                               const double *trans_width, const double *direction,
                                               const double *reference_time) {
  auto *e = find_element<PGOceanSurfaceGridElement_swell>(id, "reset_swell_parameters");
  if (!e) return 0;
  e->set_parameters(height, wave_length, long_width, trans_width, direction, reference_time);
  return *id;
}

int32_t PGOceanSurface::remove_swell(const int32_t *id) {
  if (!find_element<PGOceanSurfaceGridElement_swell>(id, "remove_swell")) return 0;
  return remove_element(id, "remove_swell", "swell");
}

// The descriptor asks for one row and type 1, where all other kinds pass 0. Whether the row wraps
// is left to the record's periodicity flag.
int32_t PGOceanSurface::add_new_ripple(const RippleParams *p) {
  AuxGrid a = aux_descriptor(p->lattice_size, 1, p->lattice_spacing, p->lattice_spacing,
                             p->periodicity_flag, 1, 0, 0.0);
  return add_element(OCEAN_RECIPE("add_new_ripple", "reallocate_ripple", "ripple",
                                  ripple_sizes_ok(*p), a, &make_ripple, p,
                                  PGOceanSurfaceElement_ripple, nullptr));
}

int32_t PGOceanSurface::reallocate_ripple(const int32_t *id, const RippleParams *p) {
  AuxGrid a = aux_descriptor(p->lattice_size, 1, p->lattice_spacing, p->lattice_spacing,
                             p->periodicity_flag, 1, 0, 0.0);
  return reallocate_element(
      id, OCEAN_RECIPE("add_new_ripple", "reallocate_ripple", "ripple", ripple_sizes_ok(*p), a,
                       &make_ripple, p, PGOceanSurfaceElement_ripple, nullptr));
}

int32_t PGOceanSurface::reset_ripple_parameters(const int32_t *id, const double *x, const double *y,
                                                const double *impact_time,
                                                const double *expansion_rate,
                                                const double *linear_rescale) {
  auto *e = find_element<PGOceanSurfaceElement_ripple>(id, "reset_ripple_parameters");
  if (!e) return 0;
  // The element takes the impact time before the position, unlike this method's own parameter
  // list. All are pointers to double, so the compiler would not catch a swap.
  e->set_parameters(impact_time, x, y, expansion_rate, linear_rescale);
  return *id;
}

int32_t PGOceanSurface::remove_ripple(const int32_t *id) {
  if (!find_element<PGOceanSurfaceElement_ripple>(id, "remove_ripple")) return 0;
  return remove_element(id, "remove_ripple", "ripple");
}

// The lattice is turned to the boat's direction, so the grid gets the negated heading: a direction
// of 0.5 is stored as a rotation of -0.5.
int32_t PGOceanSurface::add_new_wake(const WakeParams *p) {
  AuxGrid a = aux_descriptor(p->lattice_size, p->lattice_size, p->lattice_spacing,
                             p->lattice_spacing, 0, 0, 1, grid_angle(p->boat_direction));
  return add_element(OCEAN_RECIPE("add_new_wake", "reallocate_wake", "wake", wake_sizes_ok(*p), a,
                                  &make_wake, p, PGOceanSurfaceElement_wake, nullptr));
}

int32_t PGOceanSurface::reallocate_wake(const int32_t *id, const WakeParams *p) {
  AuxGrid a = aux_descriptor(p->lattice_size, p->lattice_size, p->lattice_spacing,
                             p->lattice_spacing, 0, 0, 1, grid_angle(p->boat_direction));
  return reallocate_element(
      id, OCEAN_RECIPE("add_new_wake", "reallocate_wake", "wake", wake_sizes_ok(*p), a, &make_wake,
                       p, PGOceanSurfaceElement_wake, nullptr));
}

int32_t PGOceanSurface::reset_wake_parameters(const int32_t *id, const double *x_start,
                                              const double *y_start, const double *t_start,
                                              const double *boat_direction,
                                              const double *boat_depth) {
  auto *e = find_element<PGOceanSurfaceElement_wake>(id, "reset_wake_parameters");
  if (!e) return 0;
  // The argument order differs from this method's: depth and direction come first, then the start
  // point and time.
  e->set_motion(boat_depth, boat_direction, x_start, y_start, t_start);
  // The direction is held twice, in the element and as the rotation of its auxiliary grid. Both
  // must change together, or the wake would be drawn along its old heading.
  double turn = grid_angle(*boat_direction);
  if (!grid_ || grid_->set_aux_grid_rotation(e->get_data(), &turn) < 0) {
    report("reset_wake_parameters", "unable to set orientatin ");
    return 0;
  }
  return *id;
}

int32_t PGOceanSurface::remove_wake(const int32_t *id) {
  if (!find_element<PGOceanSurfaceElement_wake>(id, "remove_wake")) return 0;
  return remove_element(id, "remove_wake", "wake");
}

// Only forwards to the element. When the id is not a wake the four outputs are left unwritten, so
// check for 0 before using them.
int32_t PGOceanSurface::get_wake_front_and_back(const int32_t *id, double *bow_x, double *bow_y,
                                                double *stern_x, double *stern_y,
                                                const double *time) {
  auto *e = find_element<PGOceanSurfaceElement_wake>(id, "get_wake_front_and_back");
  if (!e) return 0;
  e->get_front_and_back(bow_x, bow_y, stern_x, stern_y, time);
  return *id;
}

// The grid does not wrap, as this is a patch of limited size placed at a point and angle.
int32_t PGOceanSurface::add_new_disturbance_grid(const DisturbanceGridParams *p) {
  AuxGrid a = aux_descriptor(p->nx, p->ny, p->dx, p->dy, 0, 0, 1, grid_angle(p->angle));
  return add_element(OCEAN_RECIPE("add_new_disturbance_grid", "reallocate_disturbance_grid",
                                  "disturbance grid", disturbance_sizes_ok(*p), a,
                                  &make_disturbance, p, PGOceanSurfaceElement_disturbance_grid,
                                  nullptr));
}

int32_t PGOceanSurface::reallocate_disturbance_grid(const int32_t *id,
                                                    const DisturbanceGridParams *p) {
  AuxGrid a = aux_descriptor(p->nx, p->ny, p->dx, p->dy, 0, 0, 1, grid_angle(p->angle));
  return reallocate_element(
      id, OCEAN_RECIPE("add_new_disturbance_grid", "reallocate_disturbance_grid",
                       "disturbance grid", disturbance_sizes_ok(*p), a, &make_disturbance, p,
                       PGOceanSurfaceElement_disturbance_grid, nullptr));
}

int32_t PGOceanSurface::reset_disturbance_grid_parameters(const int32_t *id, const double *x,
                                                          const double *y, const double *angle,
                                                          const double *start_time,
                                                          const double *time_step) {
  auto *e =
      find_element<PGOceanSurfaceElement_disturbance_grid>(id, "reset_disturbance_grid_parameters");
  if (!e) return 0;
  // The element may refuse the time step. The grid's rotation is touched only after it has
  // accepted, so the rotation cannot follow a refused placement.
  if (!e->set_placement(x, y, angle, start_time, time_step)) {
    report("reset_disturbance_grid_parameters", "unstable time step ");
    return 0;
  }
  double turn = grid_angle(*angle);
  if (!grid_ || grid_->set_aux_grid_rotation(e->get_data(), &turn) < 0) {
    report("reset_disturbance_grid_parameters", "unable to set orientation ");
    return 0;
  }
  return *id;
}

int32_t PGOceanSurface::remove_disturbance_grid(const int32_t *id) {
  if (!find_element<PGOceanSurfaceElement_disturbance_grid>(id, "remove_disturbance_grid"))
    return 0;
  return remove_element(id, "remove_disturbance_grid", "disturbance grid");
}

// Boat tracks belong to a disturbance grid element and not to the surface's list, so grid_id and
// track_id are two separate sets of numbers. The element's answer is returned as it is, or 0 when
// grid_id is not a disturbance grid.
int32_t PGOceanSurface::add_boat_disturbance(const int32_t *grid_id, const BoatTrack *track) {
  auto *e = find_element<PGOceanSurfaceElement_disturbance_grid>(grid_id, "add_boat_disturbance");
  return e ? e->add_track(*track) : 0;
}

int32_t PGOceanSurface::delete_boat_disturbance(const int32_t *grid_id, const int32_t *track_id) {
  auto *e =
      find_element<PGOceanSurfaceElement_disturbance_grid>(grid_id, "delete_boat_disturbance");
  return e ? e->delete_track(*track_id) : 0;
}

int32_t PGOceanSurface::change_boat_disturbance(const int32_t *grid_id, const int32_t *track_id,
                                                const BoatTrack *track) {
  auto *e =
      find_element<PGOceanSurfaceElement_disturbance_grid>(grid_id, "change_boat_disturbance");
  return e ? e->change_track(*track_id, *track) : 0;
}

// The only kind with a prefill step: its heights come from the caller's record and are copied into
// the new array.
int32_t PGOceanSurface::add_new_displacement_grid(const DisplacementGridParams *p) {
  AuxGrid a = aux_descriptor(p->nx, p->ny, p->dx, p->dy, 0, 0, 1, grid_angle(p->angle));
  return add_element(OCEAN_RECIPE("add_new_displacement_grid", "reallocate_displacement_grid",
                                  "displacement grid", displacement_sizes_ok(*p), a,
                                  &make_displacement, p, PGOceanSurfaceElement_displacement_grid,
                                  &prefill_displacement));
}

int32_t PGOceanSurface::reallocate_displacement_grid(const int32_t *id,
                                                     const DisplacementGridParams *p) {
  AuxGrid a = aux_descriptor(p->nx, p->ny, p->dx, p->dy, 0, 0, 1, grid_angle(p->angle));
  return reallocate_element(
      id, OCEAN_RECIPE("add_new_displacement_grid", "reallocate_displacement_grid",
                       "displacement grid", displacement_sizes_ok(*p), a, &make_displacement, p,
                       PGOceanSurfaceElement_displacement_grid, &prefill_displacement));
}

int32_t PGOceanSurface::reset_displacment_grid_parameters(const int32_t *id, const float *heights,
                                                          const double *x, const double *y,
                                                          const double *angle) {
  auto *e = find_element<PGOceanSurfaceElement_displacement_grid>(
      id, "reset_displacment_grid_parameters");
  if (!e) return 0;
  e->set_placement(x, y, angle);
  // The grid turns with the placement, so that the heights lie where the
  // position and angle put them.
  double turn = grid_angle(*angle);
  if (!grid_ || grid_->set_aux_grid_rotation(e->get_data(), &turn) < 0) {
    report("reset_displacment_grid_parameters", "unable to set orientation ");
    return 0;
  }
  // A null heights pointer moves the grid and keeps its present heights. Otherwise the caller's
  // array must hold as many values as the element was created with; a different size needs
  // reallocate_displacement_grid.
  if (heights && e->get_data())
    std::memcpy(e->get_data(), heights, sizeof(float) * size_t(e->nx()) * size_t(e->ny()));
  return *id;
}

int32_t PGOceanSurface::remove_displacement_grid(const int32_t *id) {
  if (!find_element<PGOceanSurfaceElement_displacement_grid>(id, "remove_displacement_grid"))
    return 0;
  return remove_element(id, "remove_displacement_grid", "displacement grid");
}

#undef OCEAN_RECIPE

// ---------------------------------------------------------------------------
// Reflecting lines, evolution and queries

void PGOceanSurface::add_reflecting_line(const double *x, const double *y, const double *angle) {
  // The lines are stored in the grid, so a line added before the primary waves are allocated is
  // silently dropped. Re-allocation carries them over to the new grid.
  if (grid_) grid_->add_reflecting_line(x, y, angle);
}

int PGOceanSurface::remove_reflecting_line(const double *x, const double *y, const double *angle) {
  return grid_ ? grid_->remove_reflecting_line(x, y, angle) : 0;
}

void PGOceanSurface::clear_reflecting_lines() {
  if (grid_) grid_->clear_reflecting_lines();
}

// Brings one listed element to time t. The origin is asked for at the same t as the heights, so
// that shape and position agree, and the offset then shifts the auxiliary grid to that place.
void PGOceanSurface::advance_element(PGOceanSurfaceElement *e, double t) {
  e->evolve_to_time(t);
  e->update_heights();
  double ox, oy;
  e->get_origin(&t, &ox, &oy);
  if (grid_) grid_->set_aux_grid_offset(e->get_data(), &ox, &oy);
}

void PGOceanSurface::evolve_to_time(const double *time) {
  double t = *time;
  // Infinity and not-a-number are refused before anything moves, so the surface stays at the time
  // it had.
  if (!std::isfinite(t)) {
    report("evolve_to_time", "time is not a number ");
    return;
  }
  if (primary_allocated_) {
    // The primary elements need no offset step, unlike the listed ones, which go through
    // advance_element.
    for (auto *e : {large_element_, small_element_}) {
      if (!e) continue;
      e->evolve_to_time(t);
      e->update_heights();
    }
  }
  for (auto *n = disturbances_.first(); n; n = n->next) advance_element(n->element, t);
}

// Moves a single element and leaves all others at their own times, so queries mix times until
// evolve_to_time is called. A time that is not finite is also reported as an invalid id.
int PGOceanSurface::evolve_disturbance_to_time(const int32_t *id, const double *time) {
  auto *n = disturbances_.find_node(*id);
  if (!n || !std::isfinite(*time)) {
    report("evolve_disturbance_to_time", "invalid id ");
    return 0;
  }
  advance_element(n->element, *time);
  return 1;
}

// Queries need both primary grids: after a failed re-allocation they are
// absent and every height is unknown.
bool PGOceanSurface::queries_ready() const {
  return grid_ && primary_allocated_ && small_element_ && large_element_ && grid_->data;
}

double PGOceanSurface::get_height(const double *x, const double *y) {
  // Without usable primary waves the height is the marker kUndefined and not zero, so callers can
  // tell a missing surface from a calm one.
  if (!queries_ready()) return kUndefined;
  int32_t skip = 0;
  return grid_->get_height(*x, *y, &skip);
}

void PGOceanSurface::get_gradient(const double *x, const double *y, double *dhdx, double *dhdy) {
  // The gradient has no such marker: a surface that cannot be queried reads as flat.
  if (!queries_ready()) {
    *dhdx = *dhdy = 0.0;
    return;
  }
  int32_t skip = 0;
  grid_->get_gradient(*x, *y, dhdx, dhdy, &skip);
}

void PGOceanSurface::get_numeric_gradient(const double *step_x, const double *step_y,
                                          const double *x, const double *y, double *dhdx,
                                          double *dhdy) {
  if (!queries_ready()) {
    *dhdx = *dhdy = 0.0;
    return;
  }
  grid_->get_numeric_gradient(*x, *y, *step_x, *step_y, dhdx, dhdy);
}

void PGOceanSurface::tilt_normal(const double *x, const double *y, double *nx, double *ny,
                                 double *nz) {
  // The normal is changed in place. It is left as it was when the surface cannot be queried or
  // when nz is zero, as a vertical face has no slope to add to.
  if (!queries_ready() || *nz == 0.0) return;
  grid_->tilt_normal(x, y, nx, ny, nz);
}

void PGOceanSurface::tilt_normal_numeric(const double *x, const double *y, const double *step_x,
                                         const double *step_y, double *nx, double *ny, double *nz) {
  if (!queries_ready() || *nz == 0.0) return;
  grid_->tilt_normal_numeric(x, y, step_x, step_y, nx, ny, nz);
}

void PGOceanSurface::fit_object(const double *x, const double *y, const double *z, const double *a,
                                const double *b, const double *c, const double *size, double *out_x,
                                double *out_y, double *out_z, double *out_a, double *out_b,
                                double *out_c) {
  // These stay zero when the surface cannot be queried, and the object then keeps its given
  // position and angles. In the output step z is read for the last time when out_z is written, so
  // each output may be the same variable as its matching input.
  double sx = 0.0, sy = 0.0, mean = 0.0;
  if (queries_ready()) {
    // The samples reach from half a size below the point to half above it: a size of 10 gives a
    // step of 0.1 and offsets from -5 to 5, with 101 points along each axis.
    double step = 0.01 * *size;
    // A negative size samples the same symmetric pattern as its magnitude.
    if (positive_finite(std::fabs(step))) {
      double suu = 0.0, svv = 0.0, shu = 0.0, shv = 0.0, sh = 0.0;
      for (int i = -50; i <= 50; ++i) {
        for (int j = -50; j <= 50; ++j) {
          double u = i * step, v = j * step;
          double px = *x + u, py = *y + v;
          double h = get_height(&px, &py);
          suu += u * u;
          svv += v * v;
          shu += h * u;
          shv += h * v;
          sh += h;
        }
      }
      // This is a least-squares plane. The offsets are symmetric about zero, so their sums and
      // cross products cancel and each slope is a simple quotient. For heights of 2 + 0.1 u, shu
      // is 0.1 times suu, so sx is 0.1 and the mean is 2.
      sx = shu / suu;
      sy = shv / svv;
      mean = sh / (101.0 * 101.0);
    } else {
      // An object without size floats on the point: the slope there.
      mean = get_height(x, y);
      get_gradient(x, y, &sx, &sy);
    }
  }
  *out_x = *x + *z * sx;
  *out_y = *y + *z * sy;
  *out_z = *z + mean;
  *out_a = *a - std::atan(sx);
  *out_b = *b;
  *out_c = *c + std::atan(sy);
}

int PGOceanSurface::write_height_and_slope_image(const char *file, const double *height_low,
                                                 const double *height_high, const double *slope_low,
                                                 const double *slope_high, const double *centre_x,
                                                 const double *centre_y, const int32_t *x_count,
                                                 const int32_t *y_count, const double *step_x,
                                                 const double *step_y) {
  // No image is written when the surface cannot be queried. Otherwise the grid does the sampling
  // and its result is passed on.
  if (!queries_ready()) return 0;
  return grid_->write_height_and_slope_image(file, *height_low, *height_high, *slope_low,
                                             *slope_high, *centre_x, *centre_y, *x_count, *y_count,
                                             *step_x, *step_y);
}

int PGOceanSurface::write_height_image(const char *file, const double *low, const double *high,
                                       const double *centre_x, const double *centre_y,
                                       const int32_t *x_count, const int32_t *y_count,
                                       const double *step_x, const double *step_y) {
  if (!queries_ready()) return 0;
  return grid_->write_height_image(file, *low, *high, *centre_x, *centre_y, *x_count, *y_count,
                                   *step_x, *step_y);
}

}  // namespace osmira
