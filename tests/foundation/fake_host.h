// A small host for the foundation's tests: global services with a few
// items, a record of what was asked, and services that can be withheld.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/host_globals.h"
#include "foundation/item_tracker.h"
#include "foundation/module_entry.h"
#include "host/platform/os_standin.h"
#include "sdk/host_services.h"

struct FakeItem {
  int type;
  std::string name;
  // Fills out[3] for a parameter code at a time, over the defaults (no
  // offset, unit axes and scale); none keeps the defaults.
  std::function<void(int code, double time, double out[3])> param = nullptr;
};

// Plays the host for the module. The service tables hold plain function pointers that carry no
// object, so the static functions find their host through current(). Keep only one alive at a
// time: a second one takes over current(), and destroying either sets it to null.
struct FakeHost {
  std::vector<FakeItem> items;
  // A service named here is answered with null, as if the host did not offer it.
  std::set<std::string> withheld;
  std::vector<std::string> requests;
  std::vector<std::string> errors;
  const char *content_directory = nullptr;
  bool directory_service = true;
  int param_queries = 0;
  int first_calls = 0;

  // Returns a reference to the pointer so that the constructor and destructor can assign it.
  static FakeHost *&current() {
    static FakeHost *host = nullptr;
    return host;
  }

  // Ids are the index plus one, so item 0 gets 1 and not a null pointer.
  static HostItemID id_of(size_t index) {
    return reinterpret_cast<HostItemID>(static_cast<uintptr_t>(index + 1));
  }
  // Only ids made by id_of for an existing item may come in; the range is not checked.
  static size_t index_of(HostItemID id) {
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(id)) - 1;
  }

  static HostItemID first(int type, HostItemID) {
    FakeHost *h = current();
    ++h->first_calls;
    for (size_t i = 0; i < h->items.size(); ++i)
      if (h->items[i].type == type) return id_of(i);
    return HOST_ITEM_NONE;
  }
  // Walks on to the next item of the same type: with types A, B, A the item after index 0 is index
  // 2.
  static HostItemID next(HostItemID id) {
    FakeHost *h = current();
    size_t at = index_of(id);
    for (size_t i = at + 1; i < h->items.size(); ++i)
      if (h->items[i].type == h->items[at].type) return id_of(i);
    return HOST_ITEM_NONE;
  }
  static int type(HostItemID id) { return current()->items[index_of(id)].type; }
  // The pointer refers to the string inside items, so it holds only until that item or the vector
  // changes.
  static const char *name(HostItemID id) { return current()->items[index_of(id)].name.c_str(); }
  static void param(HostItemID id, int code, double time, double out[3]) {
    FakeHost *h = current();
    ++h->param_queries;
    out[0] = out[1] = out[2] = 0;
    if (code == HOST_PARAM_SCALE) out[0] = out[1] = out[2] = 1;
    // The distance from the first axis code picks the component set to 1, so the first axis is (1,
    // 0, 0) and the second (0, 1, 0).
    if (code >= HOST_PARAM_RIGHT && code <= HOST_PARAM_FORWARD) out[code - HOST_PARAM_RIGHT] = 1;
    const FakeItem &item = h->items[index_of(id)];
    // Runs last, so an item's own function can override the defaults or leave them standing.
    if (item.param) item.param(code, time, out);
  }
  static HostItemID parent(HostItemID) { return HOST_ITEM_NONE; }
  static void error(const char *text, const char *) {
    // A std::string must not be built from a null pointer, so null is recorded as empty text.
    current()->errors.push_back(text ? text : "");
  }
  static void ignore(const char *, const char *) {}
  static const char *directory(const char *kind) {
    return std::string(kind) == "Content" ? current()->content_directory : nullptr;
  }

  // "Directory Info" is handed out as the function itself.
  static void *function_address(HostDirectoryInfoFunc function) {
    void *address;
    // Copies the bytes because a function pointer does not convert to void * implicitly or by
    // static_cast.
    std::memcpy(&address, &function, sizeof address);
    return address;
  }

  static void *global(const char *service_name, int) {
    // The tables are static, so a pointer the module has stored stays valid from one host to the
    // next.
    static const HostMessageFuncs messages = {ignore, error, ignore};
    static const HostItemInfo item_info = {first, next, nullptr, nullptr, parent,  nullptr, nullptr,
                                           type,  name, param,   nullptr, nullptr, nullptr};
    static const HostLightInfo light_info = {};
    static const HostCameraInfo camera_info = {};
    static const HostObjectInfo object_info = {};
    FakeHost *h = current();
    std::string service(service_name);
    // Recorded before the withheld check, so refused requests are listed too.
    h->requests.push_back(service);
    if (h->withheld.count(service)) return nullptr;
    const void *record = nullptr;
    if (service == HOST_SERVICE_MESSAGES)
      record = &messages;
    else if (service == HOST_SERVICE_ITEM_INFO)
      record = &item_info;
    else if (service == HOST_SERVICE_LIGHT_INFO)
      record = &light_info;
    else if (service == HOST_SERVICE_CAMERA_INFO)
      record = &camera_info;
    else if (service == HOST_SERVICE_OBJECT_INFO)
      record = &object_info;
    else if (service == HOST_SERVICE_DIRECTORY && h->directory_service)
      return function_address(&directory);
    return const_cast<void *>(record);
  }

  // The module as freshly loaded and started, with this host current.
  FakeHost() {
    // Must come before module_startup, because global and the other static functions use current()
    // without a null check.
    current() = this;
    reset_host_globals();
    clear_item_name_list();
    scene_loaded_flag = 1;
    module_startup();
    os_standin_reset();
  }
  ~FakeHost() {
    clear_item_name_list();
    module_shutdown();
    reset_host_globals();
    // Cleared only after shutdown, during which the module can still call the host.
    current() = nullptr;
  }
};
