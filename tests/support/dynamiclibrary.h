/* Loading a shared library and finding its exports by name, the way a host
 * does it on each platform: dlopen and dlsym, or LoadLibrary and
 * GetProcAddress. Usable from C and C++. */
#ifndef HRG_TESTS_SUPPORT_DYNAMICLIBRARY_H
#define HRG_TESTS_SUPPORT_DYNAMICLIBRARY_H

#include <stddef.h>
#include <stdio.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

/* The library at `path`, its exports resolved now; NULL when it cannot be
 * loaded. */
static inline void* HrgOpenLibrary(const char* path) {
#if defined(_WIN32)
  return (void*)LoadLibraryA(path);
#else
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

/* The address of the export `name`, NULL when there is none. */
static inline void* HrgFindSymbol(void* library, const char* name) {
#if defined(_WIN32)
  return (void*)GetProcAddress((HMODULE)library, name);
#else
  return dlsym(library, name);
#endif
}

static inline void HrgCloseLibrary(void* library) {
#if defined(_WIN32)
  FreeLibrary((HMODULE)library);
#else
  dlclose(library);
#endif
}

/* What the last failed call above reported, cut to `length` - 1 characters. */
static inline void HrgLibraryError(char* text, size_t length) {
#if defined(_WIN32)
  snprintf(text, length, "Windows error %lu", (unsigned long)GetLastError());
#else
  const char* message = dlerror();
  snprintf(text, length, "%s", message != NULL ? message : "unknown error");
#endif
}

#endif /* HRG_TESTS_SUPPORT_DYNAMICLIBRARY_H */
