/* hrg: the grouping plug-in's public interface, for C and C++ hosts.
 *
 * Buffers: every buffer passed in is owned by the host; the library writes at
 * most `length` bytes into it and never keeps it after the call returns.
 * Strings returned by the library are static and owned by it; never free them.
 *
 * Exceptions: only CS_Prepare may throw (hrg::LoadError, derived from
 * std::runtime_error, for a dangling reference between reference tables).
 * Hosts that cannot catch C++ exceptions use CS_TryPrepare instead.
 *
 * Threads: CS_Process and CS_GetSchema may run concurrently from any number of
 * threads. CS_Prepare / CS_TryPrepare must not overlap any other call.
 */
#ifndef HRG_PLUGIN_H
#define HRG_PLUGIN_H

#include <stdint.h>

#if defined(_WIN32)
#define HRG_API __declspec(dllexport)
#else
#define HRG_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
/* The single processor object's interface, exported for C++ hosts that call
 * the processor directly through GetPlugin(). */
class HRG_API IProcessor {
 public:
  IProcessor() = default;
  IProcessor(const IProcessor&) = default;
  virtual ~IProcessor();
  /* Copies nothing: the interface has no data. */
  IProcessor& operator=(const IProcessor&);
  virtual int Process(int ignored, const char* request, char* buffer, uint64_t length) = 0;
  virtual int GetSchema(char* buffer, uint64_t length) = 0;
  virtual bool Prepare(const char* path) = 0;
};
extern "C" {
#else
typedef struct IProcessor IProcessor;
#endif

/* Returned by Info(). All strings are static. */
typedef struct PluginInfo {
  int64_t infoVersion;        /* always 1 */
  const char* name;           /* "VH_2223" */
  const char* kind;           /* "Processor" */
  const char* protocolFormat; /* "JSON" */
  const char* description;    /* "Varnholt 2022-23" */
} PluginInfo;

HRG_API int GetVersion(void);
HRG_API IProcessor* GetPlugin(void);
HRG_API PluginInfo Info(void);
HRG_API const char* CS_PluginName(void);
HRG_API const char* CS_ProtocolFormat(void);
HRG_API const char* CS_Description(void);
HRG_API int CS_VersionMjr(void);
HRG_API int CS_VersionMnr(void);
HRG_API int CS_Prepare(const char* path);
HRG_API int CS_TryPrepare(const char* path, char* message, uint64_t length);
HRG_API int CS_Process(int ignored, const char* request, char* buffer, uint64_t length);
HRG_API int CS_GetSchema(char* buffer, uint64_t length);

#ifdef __cplusplus
}
#endif

#endif /* HRG_PLUGIN_H */
