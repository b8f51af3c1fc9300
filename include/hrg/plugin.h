/* hrg: the grouping plug-in's public interface, for C and C++ hosts.
 *
 * Usage: load the library, call CS_Prepare (or CS_TryPrepare) once with the
 * directory of the six reference-data files, then CS_Process for each case.
 * Before a successful preparation every request is answered with the
 * unknown-mode error, and the schema lists no modes.
 *
 * Ownership:
 * - Request texts and paths are NUL-terminated and owned by the host; the
 *   library reads them during the call only.
 * - Output buffers (CS_Process, CS_GetSchema, the message buffer of
 *   CS_TryPrepare) are owned by the host. The library writes at most
 *   `length` bytes into them, always NUL-terminated when it writes at all,
 *   and keeps no pointer to them after the call. Nothing is allocated for
 *   the host to free.
 * - Strings returned by the library (the descriptive exports, PluginInfo)
 *   are static and owned by it; never free or modify them.
 * - The IProcessor returned by GetPlugin is owned by the library and lives
 *   until it is unloaded; never delete it.
 *
 * Results of CS_Process and CS_GetSchema: the number of characters produced,
 * counting the terminating NUL when the whole text and its NUL fitted. A
 * result below `length` means the text is complete; a result equal to
 * `length` is ambiguous (it fitted exactly, or was one character too long);
 * a larger result means the text was cut after `length` - 1 characters and
 * NUL-terminated. A text of INT_MAX or more characters gives INT_MAX.
 * CS_Process returns 0 and writes nothing for a null buffer or a length below
 * 256; CS_GetSchema does so for a null buffer or a length of 0.
 *
 * Exceptions: only CS_Prepare (and IProcessor::Prepare) may throw, and only
 * one kind of exception: when the reference tables refer to entries that do
 * not exist, preparation stops and an exception derived from
 * std::runtime_error reaches the host, what() being the message; catch it as
 * std::runtime_error (its own type is not exported). Anything else that goes
 * wrong while preparing, memory running out included, makes the preparation
 * return 0 instead. Hosts that cannot catch C++ exceptions (C, other
 * languages) call CS_TryPrepare: the same preparation, which never throws and
 * reports why it failed in a buffer of the host. Every other export never
 * throws.
 *
 * Table files: the six files are read from the one folder that `path` named
 * when the preparation began, even if the path is switched to another folder
 * meanwhile (a release replaced by swapping a symbolic link); files rewritten
 * in place while a preparation reads them are the host's to avoid. A file
 * that is missing, is not a regular file (a directory, a FIFO, a device), or
 * holds a record longer than 16 MiB or of more than 65536 fields, is not read
 * (the records before such a record are). Its table then lacks entries, and
 * when a later table refers to them the preparation stops as above: without
 * Lists.csv.enc the rules name lists that do not exist, so CS_Prepare throws
 * (unless no rule names a list); without Code.csv.enc it returns 0.
 *
 * Failed preparation: a preparation that returns 0 because a file could not
 * be read, or that stops on an exception or on running out of memory,
 * changes nothing; after an earlier successful one the modes keep grouping
 * with the tables they were prepared with. (A preparation whose files were
 * all read but whose modes did not all initialise returns 0 with the new
 * tables in place.)
 *
 * Threads: CS_Process and CS_GetSchema may run concurrently from any number of
 * threads, as may the descriptive exports. CS_Prepare / CS_TryPrepare must not
 * overlap any other call into the library.
 *
 * Versions: GetVersion() is the version of the host interface (this set of
 * exports and their conventions), 11. CS_VersionMjr() and CS_VersionMnr() are
 * the plug-in's own major and minor version, 1.0. PluginInfo.infoVersion is
 * the layout version of PluginInfo, 1.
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
  IProcessor();
  IProcessor(const IProcessor&);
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
/* Prepares the plug-in from the directory `path` (the file names are
 * appended to it as they stand, so it normally ends with a separator).
 * Returns 1 when every table file was read and every mode initialised, 0
 * otherwise; a null path returns 0 and changes nothing. Throws only for
 * tables that refer to missing entries (see Exceptions and Table files
 * above). */
HRG_API int CS_Prepare(const char* path);
/* CS_Prepare for hosts that cannot catch exceptions; never throws. On return
 * `message` (when not null and `length` > 0) holds a NUL-terminated text, cut
 * to `length` - 1 characters: empty after a result of 1. After a 0 it names
 * each table file that could not be read and why ("Lists.csv.enc is a FIFO,
 * not a regular file"), then gives the message of the exception that
 * stopped the preparation, if one did, all separated by "; "; it is empty
 * when only a mode failed to initialise. */
HRG_API int CS_TryPrepare(const char* path, char* message, uint64_t length);
/* Groups one JSON request; the first argument is ignored. See Results. */
HRG_API int CS_Process(int ignored, const char* request, char* buffer, uint64_t length);
/* Writes the schema document of the prepared modes. See Results. */
HRG_API int CS_GetSchema(char* buffer, uint64_t length);

#ifdef __cplusplus
}
#endif

#endif /* HRG_PLUGIN_H */
