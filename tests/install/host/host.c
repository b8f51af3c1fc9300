/* A host program built against an installed hrg, linked with libhrg as any
 * C program links a library (pkg-config or find_package(hrg)).
 *   host --version              prints "MAJOR.MINOR INTERFACE"
 *   host REFDATA_DIR REQUESTS   groups each line of a JSON Lines file and
 *                               prints the responses, one per line */
#include <hrg/plugin.h>
#include <stdio.h>
#include <string.h>

enum { kLineCapacity = 1 << 20 };

static char line[kLineCapacity];
static char response[kLineCapacity];

static int GroupFile(const char* path) {
  FILE* input = fopen(path, "r");
  if (input == NULL) {
    perror(path);
    return 1;
  }
  int status = 0;
  while (status == 0 && fgets(line, sizeof line, input) != NULL) {
    line[strcspn(line, "\r\n")] = '\0';
    if (line[0] == '\0') continue;
    const int produced = CS_Process(0, line, response, sizeof response);
    if (produced <= 0 || produced >= (int)sizeof response) {
      fprintf(stderr, "no whole response for: %.80s\n", line);
      status = 1;
    } else {
      puts(response);
    }
  }
  fclose(input);
  return status;
}

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    printf("%d.%d %d\n", CS_VersionMjr(), CS_VersionMnr(), GetVersion());
    return 0;
  }
  if (argc != 3) {
    fprintf(stderr, "usage: host --version | host REFDATA_DIR REQUESTS.jsonl\n");
    return 2;
  }
  char message[1024];
  if (CS_TryPrepare(argv[1], message, sizeof message) != 1) {
    fprintf(stderr, "preparation with %s failed: %s\n", argv[1], message);
    return 1;
  }
  return GroupFile(argv[2]);
}
