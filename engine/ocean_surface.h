// The ocean surface: a composite height grid, two primary wind-sea
// elements and an id-numbered list of further wave elements (swells,
// ripples, wakes, disturbance and displacement grids), evolved together to
// a time and asked for heights, slopes, normals and floating poses.
#pragma once

#include <cstdint>

#include "engine/ocean_params.h"
#include "engine/pg_grid_multi.h"
#include "engine/wave_element.h"

namespace osmira {

class PGOceanSurfaceGridElement_primary;

// Insertion-ordered list of the surface's elements by id.  Ids count up
// from 1 and are never reused; the nodes do not own the elements.
class PGOceanDisturbanceList {
 public:
  // Links run both ways, so a node can be unlinked through its two neighbours without a walk from
  // the start.
  struct Node {
    int32_t id;
    Node *next;
    Node *previous;
    PGOceanSurfaceElement *element;
  };

  PGOceanDisturbanceList() = default;
  ~PGOceanDisturbanceList();
  // A memberwise copy would point two lists at the same nodes, and unlinking through one would
  // leave the other with stale ends and a wrong count.
  PGOceanDisturbanceList(const PGOceanDisturbanceList &) = delete;
  PGOceanDisturbanceList &operator=(const PGOceanDisturbanceList &) = delete;

  int32_t add_node(PGOceanSurfaceElement *element);
  Node *find_node(int32_t id) const;
  int32_t remove_node(int32_t id);

  // Start of a walk along next in insertion order; null for a newly built list, so test it before
  // reading the node.
  Node *first() const { return first_; }
  int32_t count() const { return count_; }
  // Differs from count() once a node has gone: after three additions and one removal the count is
  // 2 while the last id is still 3.
  int32_t last_id() const { return last_id_; }

 private:
  int32_t count_ = 0;
  int32_t last_id_ = 0;
  Node *first_ = nullptr;
  Node *last_ = nullptr;
};

class PGOceanSurface {
 public:
  explicit PGOceanSurface(const PGOceanEnvironment &environment);
  virtual ~PGOceanSurface();
  // The surface holds raw pointers to its grid and elements, so a copy would share them with the
  // original.
  PGOceanSurface(const PGOceanSurface &) = delete;
  PGOceanSurface &operator=(const PGOceanSurface &) = delete;

  virtual void set_environment(const PGOceanEnvironment *environment);
  virtual void get_grid(PGGridMulti **grid);
  virtual int allocate_primary_waves(const PrimaryWaveParams *params);
  // Takes separate values where reallocate_primary_waves takes a whole PrimaryWaveParams. They are
  // five pointers of one type, so only their order tells wind speed from a scale.
  virtual int reset_primary_wave_parameters(const double *wind_direction, const double *wind_speed,
                                            const double *glassy_scale,
                                            const double *linear_rescale,
                                            const double *reference_time);
  virtual int reallocate_primary_waves(const PrimaryWaveParams *params);
  virtual int free_primary_waves();
  virtual int get_bare_pointer(const int32_t *id, PGOceanSurfaceElement **element);

  virtual int32_t add_new_swell(const SwellParams *params);
  virtual int32_t reset_swell_parameters(const int32_t *id, const double *height,
                                         const double *wave_length, const double *long_width,
                                         const double *trans_width, const double *direction,
                                         const double *reference_time);
  virtual int32_t reallocate_swell(const int32_t *id, const SwellParams *params);
  virtual int32_t remove_swell(const int32_t *id);

  virtual int32_t add_new_ripple(const RippleParams *params);
  virtual int32_t reset_ripple_parameters(const int32_t *id, const double *x, const double *y,
                                          const double *impact_time, const double *expansion_rate,
                                          const double *linear_rescale);
  virtual int32_t reallocate_ripple(const int32_t *id, const RippleParams *params);
  virtual int32_t remove_ripple(const int32_t *id);

  virtual int32_t add_new_wake(const WakeParams *params);
  virtual int32_t reset_wake_parameters(const int32_t *id, const double *x_start,
                                        const double *y_start, const double *t_start,
                                        const double *boat_direction, const double *boat_depth);
  virtual int32_t reallocate_wake(const int32_t *id, const WakeParams *params);
  virtual int32_t remove_wake(const int32_t *id);
  virtual int32_t get_wake_front_and_back(const int32_t *id, double *bow_x, double *bow_y,
                                          double *stern_x, double *stern_y, const double *time);

  virtual int32_t add_new_disturbance_grid(const DisturbanceGridParams *params);
  virtual int32_t reallocate_disturbance_grid(const int32_t *id,
                                              const DisturbanceGridParams *params);
  virtual int32_t reset_disturbance_grid_parameters(const int32_t *id, const double *x,
                                                    const double *y, const double *angle,
                                                    const double *start_time,
                                                    const double *time_step);
  virtual int32_t remove_disturbance_grid(const int32_t *id);
  virtual int32_t add_boat_disturbance(const int32_t *grid_id, const BoatTrack *track);
  // Needs two ids: grid_id for the disturbance grid and track_id for the track on it. Both have
  // the same type, so swapping them still compiles.
  virtual int32_t delete_boat_disturbance(const int32_t *grid_id, const int32_t *track_id);
  virtual int32_t change_boat_disturbance(const int32_t *grid_id, const int32_t *track_id,
                                          const BoatTrack *track);

  virtual int32_t add_new_displacement_grid(const DisplacementGridParams *params);
  virtual int32_t reallocate_displacement_grid(const int32_t *id,
                                               const DisplacementGridParams *params);
  // No count comes with heights, so the array's length has to match the grid already belonging to
  // the id.
  virtual int32_t reset_displacment_grid_parameters(const int32_t *id, const float *heights,
                                                    const double *x, const double *y,
                                                    const double *angle);
  virtual int32_t remove_displacement_grid(const int32_t *id);

  virtual void add_reflecting_line(const double *x, const double *y, const double *angle);
  // PGGridMulti's method of the same signature compares all three values with ==, so pass the very
  // doubles given when the line was added, not recomputed ones.
  virtual int remove_reflecting_line(const double *x, const double *y, const double *angle);
  virtual void clear_reflecting_lines();

  virtual void evolve_to_time(const double *time);
  virtual int evolve_disturbance_to_time(const int32_t *id, const double *time);

  // kUndefined is an ordinary finite double, so compare the result with it; a NaN or infinity test
  // would let it through as a height.
  virtual double get_height(const double *x, const double *y);
  virtual void get_gradient(const double *x, const double *y, double *dhdx, double *dhdy);
  // The steps come before the point here but after it in tilt_normal_numeric. These inputs are all
  // const double pointers, so a mix-up compiles.
  virtual void get_numeric_gradient(const double *step_x, const double *step_y, const double *x,
                                    const double *y, double *dhdx, double *dhdy);
  // In PGGrid's method of this name the normal is read as well as written, so set nx, ny and nz
  // before the call.
  virtual void tilt_normal(const double *x, const double *y, double *nx, double *ny, double *nz);
  virtual void tilt_normal_numeric(const double *x, const double *y, const double *step_x,
                                   const double *step_y, double *nx, double *ny, double *nz);
  virtual void fit_object(const double *x, const double *y, const double *z, const double *a,
                          const double *b, const double *c, const double *size, double *out_x,
                          double *out_y, double *out_z, double *out_a, double *out_b,
                          double *out_c);
  virtual int write_height_and_slope_image(const char *file, const double *height_low,
                                           const double *height_high, const double *slope_low,
                                           const double *slope_high, const double *centre_x,
                                           const double *centre_y, const int32_t *x_count,
                                           const int32_t *y_count, const double *step_x,
                                           const double *step_y);
  virtual int write_height_image(const char *file, const double *low, const double *high,
                                 const double *centre_x, const double *centre_y,
                                 const int32_t *x_count, const int32_t *y_count,
                                 const double *step_x, const double *step_y);

  const PGOceanEnvironment &environment() const { return environment_; }
  bool primary_allocated() const { return primary_allocated_ != 0; }
  // The const covers the list, not what it leads to: first() and find_node() return plain Node
  // pointers, through which elements can be changed.
  const PGOceanDisturbanceList &disturbances() const { return disturbances_; }

  // The value of a height that cannot be known (no waves to ask).
  static constexpr double kUndefined = 99999999.0;

 private:
  // Only declared here; the helpers below take it by reference, so its fields can change without
  // touching this header.
  struct ElementRecipe;
  PGOceanSurfaceElement *make_on_new_grid(const ElementRecipe &recipe, const char *op,
                                          const char *grid_text, const char *create_fmt,
                                          const char *init_fmt);
  int32_t add_element(const ElementRecipe &recipe);
  int32_t reallocate_element(const int32_t *id, const ElementRecipe &recipe);
  int32_t remove_element(const int32_t *id, const char *op, const char *kind);
  // E appears only in the return type and cannot be deduced, so each call has to name the element
  // class it expects.
  template <class E>
  E *find_element(const int32_t *id, const char *op);
  int build_primary_elements(const PrimaryWaveParams &p);
  void delete_primary_elements();
  // A new PGGrid starts with curvature_on 0, and its queries apply the drop only when that field
  // is exactly 1, so a newly built grid needs its curvature fields written again.
  void apply_curvature();
  void advance_element(PGOceanSurfaceElement *e, double t);
  bool queries_ready() const;

  PGOceanEnvironment environment_;
  PGGridMulti *grid_ = nullptr;
  int primary_allocated_ = 0;
  // The two primary elements are kept apart from the list of further elements, so a pass over the
  // whole sea has to take in these pointers as well as disturbances_.
  PGOceanSurfaceGridElement_primary *large_element_ = nullptr;
  PGOceanSurfaceGridElement_primary *small_element_ = nullptr;
  // The list does not own its elements, so dropping its nodes frees none of them.
  PGOceanDisturbanceList disturbances_;
};

}  // namespace osmira
