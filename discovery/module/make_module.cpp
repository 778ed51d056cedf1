// Build tool: turns a module file's XML form into its binary form.
#include <cstdio>

#include "discovery/lddm/module.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s module.xml module.mdl\n", argv[0]);
    return 2;
  }
  LDDM::CDiscoveryModule module;
  if (module.LoadXML(argv[1]) != 0) return 1;
  if (module.Save(argv[2]) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
