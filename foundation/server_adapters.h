// The adapters that turn the host's callbacks into virtual operations of a
// plug-in instance, and the activations that install them.
//
// A server is described by a small traits type:
//
//   struct OceanDisplacementServer {
//     using Base = DisplacementInstance;           // one of the five bases
//     static Base *make(HostItemID item);          // new instance, or none
//   };
//
// make allocates the server's instance class (the item id matters to
// displacement and item-motion instances only). It returns none while the
// server's class is not part of the module; create then hands the host
// kUnavailableInstanceText. An allocation failure becomes the host's
// out-of-memory text. No exception leaves an adapter.
#pragma once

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
extern const char kUnavailableInstanceText[];
// What an adapter that must return a text reports when its instance
// operation throws.
extern const char kOperationFailedText[];

namespace server_adapters {

template <class Base>
Base *instance_of(HostInstance instance) {
  return static_cast<Base *>(instance);
}

template <class Server>
HostInstance create(const char **error, HostItemID item) {
  using Base = typename Server::Base;
  const char *failure = kUnavailableInstanceText;
  try {
    Base *instance = Server::make(item);
    if (instance) return static_cast<HostInstance>(instance);
  } catch (const std::bad_alloc &) {
    failure =
        std::is_same<Base, ImageFilterInstance>::value ? kNewImageFilterFailedText : kNewFailedText;
  } catch (...) {
    failure = kOperationFailedText;
  }
  if (error) *error = failure;
  return nullptr;
}

template <class Base>
void destroy(HostInstance instance) {
  try {
    delete instance_of<Base>(instance);
  } catch (...) {
  }
}

// The second instance takes the settings of the first.
template <class Base>
const char *copy(HostInstance from, HostInstance to) {
  try {
    instance_of<Base>(to)->copy(*instance_of<Base>(from));
  } catch (...) {
    return kOperationFailedText;
  }
  return nullptr;
}

// A load that failed part-way may still have named layout items, so the
// scene-loaded flag is set whatever the instance did.
template <class Base, bool kSetsSceneLoaded>
const char *load(HostInstance instance, const LoadState *state) {
  const char *result = nullptr;
  try {
    instance_of<Base>(instance)->load(*state);
  } catch (...) {
    result = kOperationFailedText;
  }
  if (kSetsSceneLoaded) scene_loaded_flag = 1;
  return result;
}

template <class Base>
const char *save(HostInstance instance, const SaveState *state) {
  try {
    instance_of<Base>(instance)->save(*state);
  } catch (...) {
    return kOperationFailedText;
  }
  return nullptr;
}

template <class Base>
const char *displacement_new_time(HostInstance instance, HostItemID, int frame, double time) {
  try {
    refresh_tracked_items_if_loaded();
    instance_of<Base>(instance)->new_time(frame, time);
  } catch (...) {
    return kOperationFailedText;
  }
  return nullptr;
}

template <class Base>
const char *new_time(HostInstance instance, int frame, double time) {
  try {
    instance_of<Base>(instance)->new_time(frame, time);
  } catch (...) {
    return kOperationFailedText;
  }
  return nullptr;
}

template <class Base>
const char *init(HostInstance instance) {
  try {
    refresh_tracked_items_if_loaded();
    instance_of<Base>(instance)->init();
  } catch (...) {
    return kOperationFailedText;
  }
  return nullptr;
}

template <class Base>
void cleanup(HostInstance instance) {
  try {
    instance_of<Base>(instance)->cleanup();
  } catch (...) {
  }
}

template <class Base, class Access>
void evaluate(HostInstance instance, Access *access) {
  try {
    instance_of<Base>(instance)->evaluate(access);
  } catch (...) {
  }
}

template <class Base, class Access>
void process(HostInstance instance, const Access *access) {
  try {
    instance_of<Base>(instance)->process(access);
  } catch (...) {
  }
}

template <class Base>
int flags(HostInstance instance) {
  try {
    return instance_of<Base>(instance)->flags();
  } catch (...) {
    return 0;
  }
}

template <class Base>
const char *describe(HostInstance instance) {
  try {
    return instance_of<Base>(instance)->describe();
  } catch (...) {
    return "";
  }
}

template <class Base>
const HostItemID *use_items(HostInstance instance) {
  try {
    return instance_of<Base>(instance)->use_items();
  } catch (...) {
    return nullptr;
  }
}

template <class Base>
void change_id(HostInstance instance, const HostItemID *id_pairs) {
  try {
    instance_of<Base>(instance)->change_id(id_pairs);
  } catch (...) {
  }
}

// The five slots every table starts with.
template <class Server, bool kSetsSceneLoaded, class Table>
void fill_instance_slots(Table *table) {
  using Base = typename Server::Base;
  table->create = create<Server>;
  table->destroy = destroy<Base>;
  table->copy = copy<Base>;
  table->load = load<Base, kSetsSceneLoaded>;
  table->save = save<Base>;
}

}  // namespace server_adapters

// Handler activations: (version, global function, callback table, server
// data). A version outside the class's range returns 1 and fills nothing;
// otherwise the table is filled (a slot of a later version only from that
// version on) and the result of acquiring the host globals is returned.

template <class Server>
int displacement_handler_activate(int32_t version, HostGlobalFunc global, void *local, void *) {
  using Base = typename Server::Base;
  namespace a = server_adapters;
  if (version < 1 || version > 3) return HOST_AFUNC_BAD_VERSION;
  HostDisplacementHandler *table = static_cast<HostDisplacementHandler *>(local);
  a::fill_instance_slots<Server, true>(table);
  table->new_time = a::displacement_new_time<Base>;
  table->evaluate = a::evaluate<Base, HostDisplacementAccess>;
  table->flags = a::flags<Base>;
  if (version >= 2) table->describe = a::describe<Base>;
  if (version >= 3) {
    table->use_items = a::use_items<Base>;
    table->change_id = a::change_id<Base>;
  }
  return acquire_host_globals(global);
}

template <class Server>
int shader_handler_activate(int32_t version, HostGlobalFunc global, void *local, void *) {
  using Base = typename Server::Base;
  namespace a = server_adapters;
  if (version < 1 || version > 3) return HOST_AFUNC_BAD_VERSION;
  HostShaderHandler *table = static_cast<HostShaderHandler *>(local);
  a::fill_instance_slots<Server, true>(table);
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
}

template <class Server>
int pixel_filter_handler_activate(int32_t version, HostGlobalFunc global, void *local, void *) {
  using Base = typename Server::Base;
  namespace a = server_adapters;
  if (version < 2 || version > 4) return HOST_AFUNC_BAD_VERSION;
  HostPixelFilterHandler *table = static_cast<HostPixelFilterHandler *>(local);
  a::fill_instance_slots<Server, true>(table);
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
}

template <class Server>
int image_filter_handler_activate(int32_t version, HostGlobalFunc global, void *local, void *) {
  using Base = typename Server::Base;
  namespace a = server_adapters;
  if (version < 2 || version > 4) return HOST_AFUNC_BAD_VERSION;
  HostImageFilterHandler *table = static_cast<HostImageFilterHandler *>(local);
  a::fill_instance_slots<Server, false>(table);
  table->process = a::process<Base, HostFilterAccess>;
  table->flags = a::flags<Base>;
  table->describe = a::describe<Base>;
  if (version >= 3) {
    table->use_items = nullptr;
    table->change_id = nullptr;
  }
  return acquire_host_globals(global);
}

template <class Server>
int item_motion_handler_activate(int32_t version, HostGlobalFunc global, void *local, void *) {
  using Base = typename Server::Base;
  namespace a = server_adapters;
  if (version < 1 || version > 3) return HOST_AFUNC_BAD_VERSION;
  HostItemMotionHandler *table = static_cast<HostItemMotionHandler *>(local);
  a::fill_instance_slots<Server, false>(table);
  table->evaluate = a::evaluate<Base, const HostItemMotionAccess>;
  if (version >= 2) table->describe = a::describe<Base>;
  if (version >= 3) {
    table->use_items = a::use_items<Base>;
    table->change_id = a::change_id<Base>;
  }
  return acquire_host_globals(global);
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
// Only version 1 opens the panel. The host globals are acquired first when
// no handler activation has done so yet; without them no panel opens.
template <class Base>
int interface_activate(int32_t version, HostGlobalFunc global, void *local, void *) {
  if (version != 1) return HOST_AFUNC_BAD_VERSION;
  int acquired = acquire_host_globals(global);
  if (acquired != HOST_AFUNC_OK) return acquired;
  if (local) run_options_guarded(static_cast<Base *>(local));
  return HOST_AFUNC_OK;
}
