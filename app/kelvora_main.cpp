#include <cstdio>

#include "platform/version.h"

int main(int argc, char** argv) {
  std::fprintf(stderr,
               "Kelvora %s: the editor's windows are not built yet; nothing runs so far.\n"
               "Run ./test to build and test the parts that exist.\n",
               klv::platform::ProgramFileVersionText());
  return 1;
}
