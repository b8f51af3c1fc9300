// hrg: the command-line host (placeholder until the commands are built).
#include <hrg/plugin.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "version") == 0) {
    std::printf("%s %s %d.%d\n", CS_PluginName(), CS_Description(), CS_VersionMjr(),
                CS_VersionMnr());
    return 0;
  }
  std::fprintf(stderr, "usage: hrg version\n");
  return 2;
}
