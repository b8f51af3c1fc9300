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
 * tables in place: the other modes group with them, and a failed mode groups
 * as far as its steps bound before the missing entry allow; the schema keeps
 * its field lists.) CS_TryPrepare's message says which of these happened.
 *
 * Threads: CS_Process and CS_GetSchema may run concurrently from any number of
 * threads, as may the descriptive exports. CS_Prepare / CS_TryPrepare must not
 * overlap any other call into the library.
 *
 * Versions: GetVersion() is the version of the host interface (this set of
 * exports and their conventions), 11. CS_VersionMjr() and CS_VersionMnr() are
 * the plug-in's own major and minor version, 1.0. PluginInfo.infoVersion is
 * the layout version of PluginInfo, 1.
 *
 * Windows (hrg.dll): the C exports follow the C calling convention with
 * plain C types, so any Windows host may call them, MSVC-built ones
 * included; load the DLL with LoadLibrary and resolve each export with
 * GetProcAddress into its PFN_ type below. IProcessor and the exception that
 * CS_Prepare may throw follow GCC's C++ ABI: only C++ hosts built with
 * MinGW-w64's GCC may use GetPlugin's object or catch that exception. Every
 * other host prepares with CS_TryPrepare.
 */
#ifndef HRG_PLUGIN_H
#define HRG_PLUGIN_H

#include <stdint.h>

/* HRG_API marks what the library exports. On Windows it is dllexport while
 * the library is built (HRG_BUILDING_LIBRARY) and dllimport for hosts that
 * link against its import library. IProcessor's members are marked one by
 * one there, not the class as a whole: GCC would also export the type_info
 * of every polymorphic class of a file that derives from a dllexport class.
 * Its virtual table and type info are exported by name instead (hrg.def). */
#if defined(_WIN32)
#if defined(HRG_BUILDING_LIBRARY)
#define HRG_API __declspec(dllexport)
#else
#define HRG_API __declspec(dllimport)
#endif
#define HRG_CLASS_API
#else
#define HRG_API __attribute__((visibility("default")))
#define HRG_CLASS_API HRG_API
#endif

#ifdef __cplusplus
/* The single processor object's interface, exported for C++ hosts that call
 * the processor directly through GetPlugin(). */
class HRG_CLASS_API IProcessor {
 public:
  HRG_API IProcessor();
  HRG_API IProcessor(const IProcessor&);
  HRG_API virtual ~IProcessor();
  /* Copies nothing: the interface has no data. */
  HRG_API IProcessor& operator=(const IProcessor&);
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

/* <windows.h> declares a GetVersion of its own, so on Windows this one is
 * declared only for the library itself or when HRG_DECLARE_GETVERSION is
 * defined; hosts there resolve it by name (PFN_GetVersion below). */
#if !defined(_WIN32) || defined(HRG_BUILDING_LIBRARY) || defined(HRG_DECLARE_GETVERSION)
HRG_API int GetVersion(void);
#endif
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
 * to `length` - 1 characters: empty when the result is 1, otherwise why it is
 * 0, separated by "; ":
 * - "no reference-data directory given", for a null path;
 * - each table file that could not be read and why ("Lists.csv.enc is a
 *   FIFO, not a regular file", "Code.csv.enc is missing");
 * - each mode whose initialisation failed, in name order, with the first
 *   entry of the tables it lacks, as "<mode>: <entry> missing from <file>",
 *   e.g. "APC: trigger kind Core1/ICD missing from
 *   TriggerAndRulesToHrg.csv.enc"; an entry is a "code list <name>", a
 *   "validation list <name>", a "trigger kind <setting>/<kind>" or a
 *   "trigger value <setting>/<kind>/<value>";
 * - the message of the exception that stopped the preparation, last
 *   ("out of memory during preparation", or a LoadError's text). */
HRG_API int CS_TryPrepare(const char* path, char* message, uint64_t length);
/* Groups one JSON request; the first argument is ignored. See Results. */
HRG_API int CS_Process(int ignored, const char* request, char* buffer, uint64_t length);
/* Writes the schema document of the prepared modes. See Results. */
HRG_API int CS_GetSchema(char* buffer, uint64_t length);

/* The type of each export, for hosts that resolve them by name
 * (GetProcAddress, dlsym). */
typedef int (*PFN_GetVersion)(void);
typedef IProcessor* (*PFN_GetPlugin)(void);
typedef PluginInfo (*PFN_Info)(void);
typedef const char* (*PFN_CS_PluginName)(void);
typedef const char* (*PFN_CS_ProtocolFormat)(void);
typedef const char* (*PFN_CS_Description)(void);
typedef int (*PFN_CS_VersionMjr)(void);
typedef int (*PFN_CS_VersionMnr)(void);
typedef int (*PFN_CS_Prepare)(const char* path);
typedef int (*PFN_CS_TryPrepare)(const char* path, char* message, uint64_t length);
typedef int (*PFN_CS_Process)(int ignored, const char* request, char* buffer, uint64_t length);
typedef int (*PFN_CS_GetSchema)(char* buffer, uint64_t length);

#ifdef __cplusplus
}
#endif

#endif /* HRG_PLUGIN_H */
