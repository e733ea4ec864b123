#include "host/host_commands.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/module_loader.h"
#include "host/platform/os_standin.h"

namespace {

const char kUsage[] =
    "usage: osmira-host [--module PATH] info\n"
    "       osmira-host [--module PATH] resave SCENE OUT [--binary]\n";

std::string hex(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", value);
  return buffer;
}

int command_info(const LoadedModule &module, std::ostream &out) {
  const HostModuleDescriptor *d = module.descriptor();
  char machine[16];
  std::snprintf(machine, sizeof machine, "0x%X", d->machine);
  out << "sync word: " << hex(d->sync_word) << "\n";
  out << "version: " << d->version << "\n";
  out << "machine: " << machine << "\n";
  out << "servers: " << module.server_count() << "\n";
  int index = 1;
  for (const HostServerRecord *r = d->servers; r->class_name; ++r, ++index)
    out << index << " " << r->class_name << " " << r->server_name << "\n";
  return 0;
}

}  // namespace

int run_host_command(int argc, char **argv, std::ostream &out,
                     std::ostream &err) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string module_path = default_module_path();
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--module") {
      if (i + 1 >= args.size()) {
        err << "osmira-host: --module needs a path\n";
        return 2;
      }
      module_path = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.empty()) {
    err << kUsage;
    return 2;
  }
  LoadedModule module;
  std::string error;
  if (rest[0] == "info") {
    if (!module.load(module_path, error)) {
      err << "osmira-host: " << error << "\n";
      return 1;
    }
    return command_info(module, out);
  }
  err << "osmira-host: unknown command '" << rest[0] << "'\n" << kUsage;
  return 2;
}

int run_host_command(int argc, char **argv) {
  os_echo_message_boxes(true);
  return run_host_command(argc, argv, std::cout, std::cerr);
}
