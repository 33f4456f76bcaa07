// The platform entry point: SDL 1.2 brings none on this platform, so build it
// as its start-up glue does: call SDL_main and exit with its result.
#include <cstdlib>

#include "startup.h"

int main(int argc, char** argv) {
  exit(SDL_main(argc, argv));
}
