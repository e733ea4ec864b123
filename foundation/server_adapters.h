// The adapters that turn the host's callbacks into virtual operations of a
// plug-in instance, and the activations that install them.
//
// Each handler activation is a template over the server's instance class,
// which derives from the activation's base (one of the five instance
// bases); the server table names the activation of each class. Create
// allocates the class, handing the item id to the constructor of a class
// that takes one (displacement and item-motion instances; from a version-1
// table they get none). An allocation failure becomes the host's
// out-of-memory text.
//
// Every adapter and activation runs under the crash guard: no exception and
// no fault the guard knows leaves it. What the host then gets is the
// slot's failure value: kOperationFailedText where the slot returns an
// error text, none or 0 elsewhere. A thrown exception is reported that way
// only. A fault is also shown in the guard's message box, but once per
// instance, never once per sample: the first fault of an instance shows
// it, and from then on the instance is left out of rendering (its new
// time, init, cleanup, evaluate and process are not called again, since
// its state may be half-updated or a lock of its own still held); its
// settings can still be saved, copied and described, and destroy frees it.
// A fault with no instance (create, an activation) is shown each time.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>

#include "foundation/crash_guard.h"
#include "foundation/host_globals.h"
#include "foundation/instance_bases.h"
#include "foundation/item_tracker.h"
#include "foundation/module_entry.h"
#include "sdk/host_handlers.h"
#include "sdk/host_module.h"

extern const char kNewFailedText[];             // "Not enough memory for new()."
extern const char kNewImageFilterFailedText[];  // "... newImageFilter()."
// What an adapter that must return a text reports when its instance
// operation throws.
extern const char kOperationFailedText[];

namespace server_adapters {

template <class Base>
Base *instance_of(HostInstance instance) {
  return static_cast<Base *>(instance);
}

// The instances whose calls faulted; only a fault writes here, so the
// check of every call costs one relaxed load while nothing has faulted.
extern std::atomic<int> faulted_instance_count;
bool is_faulted_slow(HostInstance instance);

inline bool is_faulted(HostInstance instance) {
  return faulted_instance_count.load(std::memory_order_relaxed) != 0 && is_faulted_slow(instance);
}

// Takes note of what stopped a call of instance (none for a call with no
// instance): a fault is shown (once per instance) and the instance left
// out of rendering; an exception is only reported by the slot's value.
void note_failure(HostInstance instance, uint32_t code);
// Forgets a destroyed instance.
void forget_instance(HostInstance instance);

// Runs f() for instance under the guard: true when it returned normally.
template <class F>
bool guarded(HostInstance instance, F &&f) {
  const uint32_t code = run_guarded_call(f);
  if (code == 0) return true;
  note_failure(instance, code);
  return false;
}

// As guarded, for the rendering calls: a faulted instance is not called.
template <class F>
bool guarded_render(HostInstance instance, F &&f) {
  if (is_faulted(instance)) return false;
  return guarded(instance, f);
}

template <class Instance>
Instance *make_instance(HostItemID item) {
  if constexpr (std::is_constructible<Instance, HostItemID>::value) {
    return new Instance(item);
  } else {
    return new Instance();
  }
}

template <class Instance, class Base>
HostInstance create(const char **error, HostItemID item) {
  static_assert(std::is_base_of<Base, Instance>::value, "the instance class of another base");
  const char *failure = kOperationFailedText;
  Base *instance = nullptr;
  const bool returned = guarded(nullptr, [&] {
    try {
      instance = make_instance<Instance>(item);
    } catch (const std::bad_alloc &) {
      failure = std::is_same<Base, ImageFilterInstance>::value ? kNewImageFilterFailedText
                                                               : kNewFailedText;
    }
  });
  if (!returned) failure = kOperationFailedText;
  if (returned && instance) return static_cast<HostInstance>(instance);
  if (error) *error = failure;
  return nullptr;
}

// Create of the tables that hand over no item: shader and filters, and the
// version-1 displacement and item-motion tables.
template <class Instance, class Base>
HostInstance create_without_item(const char **error) {
  return create<Instance, Base>(error, HOST_ITEM_NONE);
}

template <class Base>
void destroy(HostInstance instance) {
  if (!instance) return;
  guarded(instance, [&] { delete instance_of<Base>(instance); });
  forget_instance(instance);
}

// The second instance takes the settings of the first.
template <class Base>
const char *copy(HostInstance from, HostInstance to) {
  return guarded(to, [&] { instance_of<Base>(to)->copy(*instance_of<Base>(from)); })
             ? nullptr
             : kOperationFailedText;
}

// Copy of the tables that hand over the item as well: the instance keeps
// the item it was created for.
template <class Base>
const char *copy_with_item(HostInstance from, HostInstance to, HostItemID) {
  return copy<Base>(from, to);
}

// A load that failed part-way may still have named layout items, so the
// scene-loaded flag is set whatever the instance did.
template <class Base, bool kSetsSceneLoaded>
const char *load(HostInstance instance, const LoadState *state) {
  const bool done = guarded(instance, [&] { instance_of<Base>(instance)->load(*state); });
  if (kSetsSceneLoaded) scene_loaded_flag = 1;
  return done ? nullptr : kOperationFailedText;
}

template <class Base>
const char *save(HostInstance instance, const SaveState *state) {
  return guarded(instance, [&] { instance_of<Base>(instance)->save(*state); })
             ? nullptr
             : kOperationFailedText;
}

template <class Base>
const char *displacement_new_time(HostInstance instance, HostItemID, int frame, double time) {
  return guarded_render(instance,
                        [&] {
                          refresh_tracked_items_if_loaded();
                          instance_of<Base>(instance)->new_time(frame, time);
                        })
             ? nullptr
             : kOperationFailedText;
}

template <class Base>
const char *new_time(HostInstance instance, int frame, double time) {
  return guarded_render(instance, [&] { instance_of<Base>(instance)->new_time(frame, time); })
             ? nullptr
             : kOperationFailedText;
}

template <class Base>
const char *init(HostInstance instance) {
  return guarded_render(instance,
                        [&] {
                          refresh_tracked_items_if_loaded();
                          instance_of<Base>(instance)->init();
                        })
             ? nullptr
             : kOperationFailedText;
}

template <class Base>
void cleanup(HostInstance instance) {
  guarded_render(instance, [&] { instance_of<Base>(instance)->cleanup(); });
}

template <class Base, class Access>
void evaluate(HostInstance instance, Access *access) {
  guarded_render(instance, [&] { instance_of<Base>(instance)->evaluate(access); });
}

template <class Base, class Access>
void process(HostInstance instance, const Access *access) {
  guarded_render(instance, [&] { instance_of<Base>(instance)->process(access); });
}

template <class Base>
unsigned int flags(HostInstance instance) {
  unsigned int result = 0;
  guarded(instance,
          [&] { result = static_cast<unsigned int>(instance_of<Base>(instance)->flags()); });
  return result;
}

template <class Base>
const char *describe(HostInstance instance) {
  const char *result = "";
  guarded(instance, [&] { result = instance_of<Base>(instance)->describe(); });
  return result;
}

template <class Base>
const HostItemID *use_items(HostInstance instance) {
  const HostItemID *result = nullptr;
  guarded(instance, [&] { result = instance_of<Base>(instance)->use_items(); });
  return result;
}

template <class Base>
void change_id(HostInstance instance, const HostItemID *id_pairs) {
  guarded(instance, [&] { instance_of<Base>(instance)->change_id(id_pairs); });
}

// The slots every table has from destroy to save.
template <class Base, bool kSetsSceneLoaded, class Table>
void fill_state_slots(Table *table) {
  table->destroy = destroy<Base>;
  table->load = load<Base, kSetsSceneLoaded>;
  table->save = save<Base>;
}

// The create and copy of a table that hands over no item.
template <class Instance, class Base, class Table>
void fill_itemless_slots(Table *table) {
  table->create = create_without_item<Instance, Base>;
  table->copy = copy<Base>;
}

// The create and copy of a table that hands over the item.
template <class Instance, class Base, class Table>
void fill_item_slots(Table *table) {
  table->create = create<Instance, Base>;
  table->copy = copy_with_item<Base>;
}

// Runs an activation's body under the guard: a fault is shown and the
// host told that its table could not be filled.
template <class F>
int guarded_activation(F &&f) {
  int result = HOST_AFUNC_BAD_LOCAL;
  if (!guarded(nullptr, [&] { result = f(); })) return HOST_AFUNC_BAD_LOCAL;
  return result;
}

template <class Base, class Table>
void fill_displacement(Table *table) {
  fill_state_slots<Base, true>(table);
  table->new_time = displacement_new_time<Base>;
  table->evaluate = evaluate<Base, HostDisplacementAccess>;
  table->flags = flags<Base>;
}

template <class Base, class Table>
void fill_item_motion(Table *table) {
  fill_state_slots<Base, false>(table);
  table->evaluate = evaluate<Base, const HostItemMotionAccess>;
}

}  // namespace server_adapters

// Handler activations: (version, global function, callback table, server
// data). A version outside the class's range returns 1 and fills nothing;
// otherwise the table is filled (a slot of a later version only from that
// version on; the host's table of a version ends with its last slot) and
// the result of acquiring the host globals is returned. The host offers
// its versions from the newest down, so a later host's version 4 (records
// of another shape, often shorter than ours) must be refused, never
// written into.

template <class Instance>
int displacement_handler_activate(int32_t version, HostGlobalFunc global, void *local, void *) {
  using Base = DisplacementInstance;
  namespace a = server_adapters;
  if (version < 1 || version > 3) return HOST_AFUNC_BAD_VERSION;
  return a::guarded_activation([&] {
    if (version == 1) {
      HostDisplacementHandlerV1 *table = static_cast<HostDisplacementHandlerV1 *>(local);
      a::fill_itemless_slots<Instance, Base>(table);
      a::fill_displacement<Base>(table);
    } else {
      HostDisplacementHandler *table = static_cast<HostDisplacementHandler *>(local);
      a::fill_item_slots<Instance, Base>(table);
      a::fill_displacement<Base>(table);
      table->describe = a::describe<Base>;
      if (version >= 3) {
        table->use_items = a::use_items<Base>;
        table->change_id = a::change_id<Base>;
      }
    }
    return acquire_host_globals(global);
  });
}

template <class Instance>
int shader_handler_activate(int32_t version, HostGlobalFunc global, void *local, void *) {
  using Base = ShaderInstance;
  namespace a = server_adapters;
  if (version < 1 || version > 3) return HOST_AFUNC_BAD_VERSION;
  return a::guarded_activation([&] {
    HostShaderHandler *table = static_cast<HostShaderHandler *>(local);
    a::fill_itemless_slots<Instance, Base>(table);
    a::fill_state_slots<Base, true>(table);
    table->init = a::init<Base>;
    table->cleanup = a::cleanup<Base>;
    table->new_time = a::new_time<Base>;
    table->evaluate = a::evaluate<Base, HostShaderAccess>;
    table->flags = a::flags<Base>;
    if (version >= 2) table->describe = a::describe<Base>;
    if (version >= 3) {
      table->use_items = a::use_items<Base>;
      table->change_id = a::change_id<Base>;
    }
    return acquire_host_globals(global);
  });
}

template <class Instance>
int pixel_filter_handler_activate(int32_t version, HostGlobalFunc global, void *local, void *) {
  using Base = PixelFilterInstance;
  namespace a = server_adapters;
  if (version < 2 || version > 3) return HOST_AFUNC_BAD_VERSION;
  return a::guarded_activation([&] {
    HostPixelFilterHandler *table = static_cast<HostPixelFilterHandler *>(local);
    a::fill_itemless_slots<Instance, Base>(table);
    a::fill_state_slots<Base, true>(table);
    table->init = a::init<Base>;
    table->cleanup = a::cleanup<Base>;
    table->new_time = a::new_time<Base>;
    table->process = a::process<Base, HostPixelAccess>;
    table->flags = a::flags<Base>;
    table->describe = a::describe<Base>;
    if (version >= 3) {
      table->use_items = a::use_items<Base>;
      table->change_id = a::change_id<Base>;
    }
    return acquire_host_globals(global);
  });
}

template <class Instance>
int image_filter_handler_activate(int32_t version, HostGlobalFunc global, void *local, void *) {
  using Base = ImageFilterInstance;
  namespace a = server_adapters;
  if (version < 2 || version > 3) return HOST_AFUNC_BAD_VERSION;
  return a::guarded_activation([&] {
    HostImageFilterHandler *table = static_cast<HostImageFilterHandler *>(local);
    a::fill_itemless_slots<Instance, Base>(table);
    a::fill_state_slots<Base, false>(table);
    table->process = a::process<Base, HostFilterAccess>;
    table->flags = a::flags<Base>;
    table->describe = a::describe<Base>;
    if (version >= 3) {
      table->use_items = nullptr;
      table->change_id = nullptr;
    }
    return acquire_host_globals(global);
  });
}

template <class Instance>
int item_motion_handler_activate(int32_t version, HostGlobalFunc global, void *local, void *) {
  using Base = ItemMotionInstance;
  namespace a = server_adapters;
  if (version < 1 || version > 3) return HOST_AFUNC_BAD_VERSION;
  return a::guarded_activation([&] {
    if (version == 1) {
      HostItemMotionHandlerV1 *table = static_cast<HostItemMotionHandlerV1 *>(local);
      a::fill_itemless_slots<Instance, Base>(table);
      a::fill_item_motion<Base>(table);
    } else {
      HostItemMotionHandler *table = static_cast<HostItemMotionHandler *>(local);
      a::fill_item_slots<Instance, Base>(table);
      a::fill_item_motion<Base>(table);
      table->describe = a::describe<Base>;
      if (version >= 3) {
        table->use_items = a::use_items<Base>;
        table->change_id = a::change_id<Base>;
      }
    }
    return acquire_host_globals(global);
  });
}

// The options panel of an instance under the crash guard, with the scene
// item-name list built around it; the list is cleared whatever happened.
template <class Base>
void run_options_guarded(Base *instance) {
  run_under_crash_guard(
      [](void *context) {
        build_item_name_list();
        static_cast<Base *>(context)->options();
      },
      instance);
  clear_item_name_list();
}

// Interface activations: (version, global function, instance, server data).
// The host passes the handler class's version (1 to 3 for a 5.x host; a
// later host's 4 brings a record of another shape and is refused). The
// host globals are acquired first when no handler activation has done so
// yet; without them no panel opens. A fault outside the panel is shown as
// one inside it is, and the host told the activation ran.
template <class Base>
int interface_activate(int32_t version, HostGlobalFunc global, void *local, void *) {
  if (version < 1 || version > 3) return HOST_AFUNC_BAD_VERSION;
  int result = HOST_AFUNC_OK;
  run_under_crash_guard_call([&] {
    result = acquire_host_globals(global);
    if (result == HOST_AFUNC_OK && local) run_options_guarded(static_cast<Base *>(local));
  });
  return result;
}
