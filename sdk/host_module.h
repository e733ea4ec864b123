/* The module record, the server records, activation and the global-service
 * lookup: what a host and a plug-in module agree on when the module loads.
 * These are this project's own declarations. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The host's global-service function: the service record of the given name,
 * or none when the host offers no such service. */
typedef void *(*HostGlobalFunc)(const char *service_name, int use_mode);

/* Use modes of a global-service request. */
enum { HOST_GLOBAL_TRANSIENT = 0, HOST_GLOBAL_ACQUIRE = 1 };

/* A server's activation: (interface version, global-service function, the
 * class's local record, the server's own data) -> result code. */
typedef int (*HostActivateFunc)(int32_t version, HostGlobalFunc global, void *local,
                                void *server_data);

/* Activation results. */
enum {
  HOST_AFUNC_OK = 0,
  HOST_AFUNC_BAD_VERSION = 1,
  HOST_AFUNC_BAD_GLOBAL = 2,
  HOST_AFUNC_BAD_LOCAL = 3
};

/* One server of the module; the table ends with a record of three zeros. */
typedef struct HostServerRecord {
  const char *class_name;
  const char *server_name;
  HostActivateFunc activate;
} HostServerRecord;

/* Start-up returns a non-null value when the module may be used; the host
 * keeps it and hands it back to shutdown (and, as the server data, to the
 * activations). */
typedef void *(*HostModuleStartupFunc)(void);
typedef void (*HostModuleShutdownFunc)(void *server_data);

/* The record that the module exports under the name _mod_descrip. The
 * three words are 32 bits wide on every machine the host runs on. */
typedef struct HostModuleDescriptor {
  uint32_t sync_word;
  uint32_t version;
  uint32_t machine;
  HostModuleStartupFunc startup;
  HostModuleShutdownFunc shutdown;
  const HostServerRecord *servers;
} HostModuleDescriptor;

#define HOST_MODULE_SYNC_WORD 0x04121994u
#define HOST_MODULE_VERSION 2u
#define HOST_MODULE_MACHINE 0x300u

#define HOST_MODULE_DESCRIPTOR_SYMBOL "_mod_descrip"

#ifdef __cplusplus
}
#endif
