/* Times CS_Process as a C host calls it, for the Python package's benchmark:
 *   hrg_process_loop REFDATA_DIR/ REQUESTS.jsonl ROUNDS [keep-heap]
 * prepares the plug-in, groups every line of the file ROUNDS times and
 * prints the nanoseconds per request of the fastest round.
 *
 * With keep-heap, freed memory at the top of the heap is not given back to
 * the system: a small fresh process like this one otherwise shrinks and
 * grows its heap on every request (for the examples of every mode that is
 * about half of its time), which a long-running host such as a Python
 * interpreter, whose heap top is held by its own objects, does not pay. */
#include <hrg/plugin.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static char* ReadAll(const char* path, size_t* size) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  size_t capacity = 1 << 20, used = 0;
  char* text = malloc(capacity + 1);
  size_t got;
  while (text != NULL && (got = fread(text + used, 1, capacity - used, file)) > 0) {
    used += got;
    if (used == capacity) text = realloc(text, (capacity *= 2) + 1);
  }
  fclose(file);
  if (text != NULL) text[used] = '\0';
  *size = used;
  return text;
}

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    fprintf(stderr, "usage: %s REFDATA_DIR/ REQUESTS.jsonl ROUNDS [keep-heap]\n", argv[0]);
    return 2;
  }
  if (argc == 5 && strcmp(argv[4], "keep-heap") == 0) {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
  }
  char message[1024];
  if (CS_TryPrepare(argv[1], message, sizeof message) != 1) {
    fprintf(stderr, "preparation failed: %s\n", message);
    return 1;
  }
  size_t size = 0;
  char* text = ReadAll(argv[2], &size);
  if (text == NULL) {
    fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  /* The lines, each ended by a NUL in place of its line break. */
  size_t count = 0;
  char** lines = malloc(sizeof(char*) * (size / 2 + 1));
  for (char* line = text; *line != '\0';) {
    char* end = strchr(line, '\n');
    if (end != NULL) *end = '\0';
    if (*line != '\0') lines[count++] = line;
    if (end == NULL) break;
    line = end + 1;
  }
  uint64_t capacity = 64 * 1024;
  char* buffer = malloc(capacity);
  const int rounds = atoi(argv[3]);
  double best = 0;
  for (int round = 0; round <= rounds; ++round) { /* round 0 warms up */
    const double start = Now();
    for (size_t i = 0; i < count; ++i) {
      int produced;
      while ((produced = CS_Process(0, lines[i], buffer, capacity)) <= 0 ||
             (uint64_t)produced >= capacity) {
        capacity = capacity * 2 > (uint64_t)produced + 2 ? capacity * 2 : (uint64_t)produced + 2;
        buffer = realloc(buffer, capacity);
      }
    }
    const double seconds = Now() - start;
    if (round == 1 || (round > 1 && seconds < best)) best = seconds;
  }
  printf("%.1f\n", best * 1e9 / (double)(count ? count : 1));
  free(buffer);
  free(lines);
  free(text);
  return 0;
}
