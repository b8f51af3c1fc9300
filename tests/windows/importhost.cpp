// A C++ host built with MinGW-w64 that links hrg.dll through its import
// library, so every declaration of the header is a dllimport: it includes
// <windows.h> too, groups a request through the IProcessor of GetPlugin and
// derives a class of its own from IProcessor (its constructors, virtual
// table and type info come from the DLL).
//   importhost REFDATA_DIR EXAMPLES_DIR
// Exit status 0 when every check held, 1 otherwise.
#include <hrg/plugin.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

class HostProcessor : public IProcessor {
 public:
  int Process(int, const char*, char*, uint64_t) override { return 7; }
  int GetSchema(char*, uint64_t) override { return 0; }
  bool Prepare(const char*) override { return true; }
};

std::string FirstLine(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  std::getline(file, line);
  return line;
}

bool Check(bool holds, const char* what) {
  if (!holds) std::fprintf(stderr, "failed: %s\n", what);
  return holds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s REFDATA_DIR EXAMPLES_DIR\n", argv[0]);
    return 2;
  }
  const std::string examples = argv[2];
  const std::string request = FirstLine(examples + "em.jsonl");
  const std::string expected = FirstLine(examples + "expected/em.jsonl");

  IProcessor* processor = GetPlugin();
  std::vector<char> buffer(1 << 16);
  bool ok = Check(processor != nullptr && processor == GetPlugin(), "one processor");
  ok &= Check(processor->Prepare(argv[1]), "IProcessor::Prepare with the sample data");
  const int produced = processor->Process(0, request.c_str(), buffer.data(), buffer.size());
  ok &= Check(produced == static_cast<int>(expected.size()) + 1 && expected == buffer.data(),
              "IProcessor::Process gives the expected response");
  ok &= Check(CS_Process(0, request.c_str(), buffer.data(), buffer.size()) == produced,
              "CS_Process gives the same");
  ok &= Check(std::string(Info().name) == "VH_2223", "Info");

  HostProcessor own;
  HostProcessor copy(own);
  copy = own;
  IProcessor* base = &copy;
  ok &= Check(dynamic_cast<HostProcessor*>(base) == &copy,
              "the host's class derives from IProcessor");
  ok &= Check(dynamic_cast<HostProcessor*>(processor) == nullptr,
              "the plug-in's object is not the host's");
  ok &= Check(base->Process(0, "", nullptr, 0) == 7, "the host's own override");
  if (ok) std::printf("a C++ host linked to the import library uses IProcessor\n");
  return ok ? 0 : 1;
}
