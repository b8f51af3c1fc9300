/* A minimal host in C: loads the plug-in with dlopen and reaches it only
 * through its exports, the way a real host application does. */
#ifndef HRG_TESTS_E2E_CHOST_H
#define HRG_TESTS_E2E_CHOST_H

#include <hrg/plugin.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HrgHost {
  void* library;
  int (*GetVersion)(void);
  IProcessor* (*GetPlugin)(void);
  PluginInfo (*Info)(void);
  const char* (*PluginName)(void);
  const char* (*ProtocolFormat)(void);
  const char* (*Description)(void);
  int (*VersionMjr)(void);
  int (*VersionMnr)(void);
  int (*Prepare)(const char* path);
  int (*TryPrepare)(const char* path, char* message, uint64_t length);
  int (*Process)(int ignored, const char* request, char* buffer, uint64_t length);
  int (*GetSchema)(char* buffer, uint64_t length);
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
