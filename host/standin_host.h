// The stand-in host's global services, answered from its scene.
#ifndef HOST_STANDIN_HOST_H
#define HOST_STANDIN_HOST_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/include/host_module.h"
#include "host/include/host_services.h"
#include "host/scene.h"

struct HostMessage {
  std::string kind;  // "info", "error" or "warning"
  std::string text;
  std::string second;
};

class StandinHost {
 public:
  StandinHost();
  ~StandinHost();
  StandinHost(const StandinHost &) = delete;
  StandinHost &operator=(const StandinHost &) = delete;

  // The global-service function the module is given; it answers for the
  // current host (the one constructed last and still alive).
  static HostGlobalFunc global_func();
  static StandinHost *current();

  Scene scene;
  // Answers of "Directory Info" by kind.
  std::map<std::string, std::string> directories;
  // Services the host pretends not to have.
  std::set<std::string> withheld;
  // Every service request, in order.
  std::vector<std::string> requests;
  std::vector<HostMessage> messages;
  // Whether messages are also printed on standard error.
  bool echo_messages = false;

  HostItemID item_id(const SceneItem &item) const;
  const SceneItem *item(HostItemID id) const;
  // The item's parameter by code at a time (see HOST_PARAM_...).
  void item_param(const SceneItem &item, int code, double time,
                  double out[3]) const;

 private:
  StandinHost *previous_;
};

#endif
