/* A host: it sees the public header as any host does (on Windows, without
 * the exporting declarations), whatever the build defines for the engine. */
#undef HRG_BUILDING_LIBRARY
#include "chost.h"

#include <stdio.h>
#include <string.h>

#include "support/dynamiclibrary.h"

static int Resolve(void* library, const char* name, void** slot) {
  *slot = HrgFindSymbol(library, name);
  return *slot != NULL;
}

/* Function pointers are filled through void* slots, as POSIX dlsym requires. */
#define HRG_RESOLVE(host, member, name) Resolve((host)->library, name, (void**)&(host)->member)

int HrgHostOpen(HrgHost* host, const char* path, char* error, size_t errorLength) {
  memset(host, 0, sizeof(*host));
  host->library = HrgOpenLibrary(path);
  if (host->library == NULL) {
    HrgLibraryError(error, errorLength);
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
  HrgLibraryError(error, errorLength);
  HrgHostClose(host);
  return 0;
}

void HrgHostClose(HrgHost* host) {
  if (host->library != NULL) HrgCloseLibrary(host->library);
  memset(host, 0, sizeof(*host));
}
