/* A minimal host in C: loads the plug-in (dlopen, or LoadLibrary on Windows)
 * and reaches it only through its exports, the way a real host application
 * does. */
#ifndef HRG_TESTS_E2E_CHOST_H
#define HRG_TESTS_E2E_CHOST_H

#include <hrg/plugin.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HrgHost {
  void* library;
  PFN_GetVersion GetVersion;
  PFN_GetPlugin GetPlugin;
  PFN_Info Info;
  PFN_CS_PluginName PluginName;
  PFN_CS_ProtocolFormat ProtocolFormat;
  PFN_CS_Description Description;
  PFN_CS_VersionMjr VersionMjr;
  PFN_CS_VersionMnr VersionMnr;
  PFN_CS_Prepare Prepare;
  PFN_CS_TryPrepare TryPrepare;
  PFN_CS_Process Process;
  PFN_CS_GetSchema GetSchema;
} HrgHost;

/* Loads the library at `path` and resolves every export. Returns 1 on
 * success; 0 otherwise, with the loader's message in `error` (cut to
 * `errorLength` - 1 characters). */
int HrgHostOpen(HrgHost* host, const char* path, char* error, size_t errorLength);

/* Unloads the library; the host's function pointers are cleared. */
void HrgHostClose(HrgHost* host);

#ifdef __cplusplus
}
#endif

#endif /* HRG_TESTS_E2E_CHOST_H */
