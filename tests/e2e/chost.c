/*
 * Binds the plug-in's exports to function pointers, all or nothing. HrgHostOpen clears the host,
 * opens the library and resolves one name after another; the first one missing ends the chain and
 * closes the library again, so a failed open leaves the handle and the pointers null.
 */
#include "chost.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

static int Resolve(void* library, const char* name, void** slot) {
  *slot = dlsym(library, name);
  return *slot != NULL;
}

/* Function pointers are filled through void* slots, as POSIX dlsym requires. */
#define HRG_RESOLVE(host, member, name) Resolve((host)->library, name, (void**)&(host)->member)

int HrgHostOpen(HrgHost* host, const char* path, char* error, size_t errorLength) {
  memset(host, 0, sizeof(*host));
  host->library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (host->library == NULL) {
    snprintf(error, errorLength, "%s", dlerror());
    return 0;
  }
  if (HRG_RESOLVE(host, GetVersion, "GetVersion") && HRG_RESOLVE(host, GetPlugin, "GetPlugin") &&
      HRG_RESOLVE(host, Info, "Info") && HRG_RESOLVE(host, PluginName, "CS_PluginName") &&
      HRG_RESOLVE(host, ProtocolFormat, "CS_ProtocolFormat") &&
      HRG_RESOLVE(host, Description, "CS_Description") &&
      HRG_RESOLVE(host, VersionMjr, "CS_VersionMjr") &&
      HRG_RESOLVE(host, VersionMnr, "CS_VersionMnr") && HRG_RESOLVE(host, Prepare, "CS_Prepare") &&
      HRG_RESOLVE(host, TryPrepare, "CS_TryPrepare") && HRG_RESOLVE(host, Process, "CS_Process") &&
      HRG_RESOLVE(host, GetSchema, "CS_GetSchema")) {
    return 1;
  }
  /* The chain stops at the first failed dlsym, so dlerror still describes that name. It has to be
     read before HrgHostClose, because dlclose can replace the message. */
  snprintf(error, errorLength, "%s", dlerror());
  HrgHostClose(host);
  return 0;
}

void HrgHostClose(HrgHost* host) {
  if (host->library != NULL) dlclose(host->library);
  memset(host, 0, sizeof(*host));
}
