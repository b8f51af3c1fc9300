/* A Windows host in plain C, written as a host application would be: through
 * the C host of the end-to-end tests (tests/e2e/chost.c), which includes
 * <windows.h> and the plug-in's header, it loads hrg.dll with LoadLibrary
 * and resolves every export with GetProcAddress; then it prepares the
 * plug-in with the packed sample data, groups every example request and
 * compares each response byte for byte with examples/expected/, and does
 * the same on several threads at once.
 *   examplehost DLL REFDATA_DIR EXAMPLES_DIR
 * Both directories end with a separator. Exit status 0 when everything
 * matched, 1 otherwise. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "e2e/chost.h"

/* kCapacity is 1,048,576 bytes, the size of each response buffer. */
enum { kThreads = 4, kRoundsPerThread = 2, kCapacity = 1 << 20 };

static const char* const kExamples[] = {"acc", "apc", "em", "nac", "ncc", "nrd", "pcc"};
enum { kExampleCount = sizeof(kExamples) / sizeof(kExamples[0]) };

/* The lines of a file, each NUL-terminated in place, without its line end. */
typedef struct Lines {
  /* Owns the file's bytes. The pointers in `line` point into it, so they are valid only until
     FreeLines. */
  char* text;
  char** line;
  int count;
} Lines;

typedef struct Example {
  const char* name;
  Lines requests;
  Lines expected;
} Example;

/* Shared by the threads of one run: they only read through `host` and `examples`, while
   `mismatches` is changed with Interlocked calls. */
typedef struct Run {
  const HrgHost* host;
  const Example* examples;
  LONG mismatches;
} Run;

/* Returns 1 on success and 0 after printing a message. The struct is zeroed before anything can
   fail, so FreeLines may be called on it either way. */
static int ReadLines(const char* path, Lines* lines) {
  FILE* file = fopen(path, "rb");
  long size;
  memset(lines, 0, sizeof(*lines));
  if (file == NULL) {
    fprintf(stderr, "cannot open %s\n", path);
    return 0;
  }
  fseek(file, 0, SEEK_END);
  size = ftell(file);
  fseek(file, 0, SEEK_SET);
  lines->text = malloc((size_t)size + 1);
  /* Each line takes up at least one byte, so a file of `size` bytes has at most `size` lines. The
     extra entry keeps the request above zero bytes for an empty file. */
  lines->line = malloc(((size_t)size + 1) * sizeof(char*));
  if (lines->text == NULL || lines->line == NULL ||
      fread(lines->text, 1, (size_t)size, file) != (size_t)size) {
    fclose(file);
    fprintf(stderr, "cannot read %s\n", path);
    return 0;
  }
  fclose(file);
  lines->text[size] = '\0';
  /* A final line end starts no further line: "a\nb\n" and "a\nb" both give two lines. A blank line
     in between is kept as an empty one, so requests and expected responses stay paired by
     position. */
  for (char* start = lines->text; *start != '\0';) {
    char* end = strchr(start, '\n');
    lines->line[lines->count++] = start;
    if (end == NULL) break;
    *end = '\0';
    start = end + 1;
  }
  return 1;
}

static void FreeLines(Lines* lines) {
  free(lines->text);
  free(lines->line);
}

/* Groups every request of every example once; the number of responses that
 * differ from the expected ones. */
static int GroupExamples(const HrgHost* host, const Example* examples, char* buffer, int report) {
  int mismatches = 0;
  for (int e = 0; e < kExampleCount; ++e) {
    const Example* example = &examples[e];
    for (int i = 0; i < example->requests.count; ++i) {
      /* A request beyond the last expected line is compared with an empty text, and the unequal
         counts add one more mismatch below. With 3 requests, 2 expected lines and a non-empty
         third response, the total is 2 when the first two match. */
      const char* expected = i < example->expected.count ? example->expected.line[i] : "";
      const int produced = host->Process(0, example->requests.line[i], buffer, kCapacity);
      /* The result is tested before the text because the buffer is reused: after a failed call it
         may still hold an earlier response. */
      if (produced > 0 && produced < kCapacity && strcmp(buffer, expected) == 0) continue;
      ++mismatches;
      if (report) {
        fprintf(stderr,
                "%s.jsonl line %d differs (result %d)\n  expected: %.300s\n  actual:   %.300s\n",
                example->name, i + 1, produced, expected, produced > 0 ? buffer : "");
      }
    }
    if (example->requests.count != example->expected.count) {
      ++mismatches;
      if (report) {
        fprintf(stderr, "%s.jsonl: %d requests, %d expected responses\n", example->name,
                example->requests.count, example->expected.count);
      }
    }
  }
  return mismatches;
}

static DWORD WINAPI GroupOnThread(LPVOID argument) {
  Run* run = argument;
  /* Each thread needs its own buffer, since the responses are written at the same time. Failing to
     get one counts as a mismatch, so the run cannot pass with a thread that did nothing. */
  char* buffer = malloc(kCapacity);
  if (buffer == NULL) {
    InterlockedIncrement(&run->mismatches);
    return 1;
  }
  for (int round = 0; round < kRoundsPerThread; ++round) {
    /* Reporting is off here; main has already run the same requests on one thread with reporting
       on. */
    const int mismatches = GroupExamples(run->host, run->examples, buffer, 0);
    if (mismatches > 0) InterlockedExchangeAdd(&run->mismatches, mismatches);
  }
  free(buffer);
  return 0;
}

static int GroupOnThreads(const HrgHost* host, const Example* examples) {
  Run run = {host, examples, 0};
  HANDLE threads[kThreads];
  int started = 0;
  for (; started < kThreads; ++started) {
    threads[started] = CreateThread(NULL, 0, GroupOnThread, &run, 0, NULL);
    if (threads[started] == NULL) break;
  }
  /* `run` is on this function's stack, so every started thread must end before the return, even
     when a later one could not be started. The test for zero is needed because the wait does not
     accept an empty set. */
  if (started > 0) WaitForMultipleObjects((DWORD)started, threads, TRUE, INFINITE);
  for (int t = 0; t < started; ++t) CloseHandle(threads[t]);
  if (started < kThreads) {
    fprintf(stderr, "only %d of %d threads started\n", started, kThreads);
    return 0;
  }
  if (run.mismatches != 0) {
    fprintf(stderr, "%ld responses on %d threads differ\n", (long)run.mismatches, kThreads);
  }
  return run.mismatches == 0;
}

static int CheckDescription(const HrgHost* host) {
  const PluginInfo info = host->Info();
  /* These values are fixed here and must change together with the plug-in's own. GetPlugin is
     called twice to check that it hands out the same object each time. */
  const int ok = host->GetVersion() == 11 && host->VersionMjr() == 1 && host->VersionMnr() == 0 &&
                 strcmp(host->PluginName(), "VH_2223") == 0 &&
                 strcmp(host->ProtocolFormat(), "JSON") == 0 &&
                 strcmp(host->Description(), "Varnholt 2022-23") == 0 && info.infoVersion == 1 &&
                 strcmp(info.name, "VH_2223") == 0 && strcmp(info.kind, "Processor") == 0 &&
                 host->GetPlugin() != NULL && host->GetPlugin() == host->GetPlugin();
  if (!ok) fprintf(stderr, "the descriptive host do not describe the plug-in\n");
  return ok;
}

/* The buffer is only scratch space for the schema. The schema is searched for "APC" once its
   length is known to be in range, which shows that a mode was prepared and not just that the call
   returned. */
static int Prepare(const HrgHost* host, const char* refdata, char* buffer) {
  char message[512];
  if (host->TryPrepare(refdata, message, sizeof message) != 1) {
    fprintf(stderr, "CS_TryPrepare(%s) failed: %s\n", refdata, message);
    return 0;
  }
  const int schema = host->GetSchema(buffer, kCapacity);
  if (schema <= 0 || schema >= kCapacity || strstr(buffer, "\"APC\"") == NULL) {
    fprintf(stderr, "no schema of the prepared modes (result %d)\n", schema);
    return 0;
  }
  return 1;
}

int main(int argc, char** argv) {
  HrgHost host;
  Example examples[kExampleCount];
  char path[MAX_PATH * 2];
  char error[512];
  char* buffer;
  int ok = 1;
  if (argc != 4) {
    fprintf(stderr, "usage: %s DLL REFDATA_DIR EXAMPLES_DIR\n", argv[0]);
    return 2;
  }
  if (!HrgHostOpen(&host, argv[1], error, sizeof error)) {
    fprintf(stderr, "cannot load %s with every export: %s\n", argv[1], error);
    return 1;
  }
  buffer = malloc(kCapacity);
  if (buffer == NULL || !CheckDescription(&host) || !Prepare(&host, argv[2], buffer)) return 1;
  for (int e = 0; e < kExampleCount; ++e) {
    examples[e].name = kExamples[e];
    snprintf(path, sizeof path, "%s%s.jsonl", argv[3], kExamples[e]);
    /* `&=` does not short-circuit as && would, so both files of every example are read even after
       a failure. That leaves each Lines initialised for the FreeLines loop at the end. */
    ok &= ReadLines(path, &examples[e].requests);
    snprintf(path, sizeof path, "%sexpected/%s.jsonl", argv[3], kExamples[e]);
    ok &= ReadLines(path, &examples[e].expected);
  }
  /* Each stage runs only when the one before it succeeded, so the threads start only after a clean
     pass on one thread. */
  if (ok) ok = GroupExamples(&host, examples, buffer, 1) == 0;
  if (ok) ok = GroupOnThreads(&host, examples);
  if (ok) {
    int requests = 0;
    for (int e = 0; e < kExampleCount; ++e) requests += examples[e].requests.count;
    printf("%d example requests of %d modes: every response as expected, also on %d threads\n",
           requests, kExampleCount, kThreads);
  }
  for (int e = 0; e < kExampleCount; ++e) {
    FreeLines(&examples[e].requests);
    FreeLines(&examples[e].expected);
  }
  free(buffer);
  /* The library is closed last, when no thread can still be running its code. */
  HrgHostClose(&host);
  return ok ? 0 : 1;
}
