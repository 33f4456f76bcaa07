// Builds the deform program from a source that cannot compile, through the
// real build function: the compile log goes to standard error, then the
// link failure ends the process.
#include <cstdio>

#include "gfx.h"
#include "gl_window.h"

int main() {
  if (!open_gl_window()) {
    fprintf(stderr, "no display\n");
    return 2;
  }
  shaderSource = "uniform float shader;\nvoid main()\n{\n    gl_FragColor = undeclared * shader;\n}\n";
  BuildDeformProgram();
  return 0;
}
