// Building the deform program at start-up, and the logs it prints on the way.
#include <cstdio>
#include <cstdlib>

#include "gfx.h"

GLhandleARB programDeformObject;
GLhandleARB shaderDeformObject;
GLint sampler;
GLint shader;
GLint mult;

void PrintInfoLog(GLhandleARB object) {
  GLint length = 0;
  glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
  // An empty log is just its terminating NUL.
  if (length <= 1) return;
  GLcharARB* log = static_cast<GLcharARB*>(malloc(length));
  GLsizei written = 0;
  glGetInfoLogARB(object, length, &written, log);
  if (written < 0 || written > length - 1) written = length - 1;
  // The log is driver text: written as it stands, never as a format.
  fwrite(log, 1, written, stderr);
  fputc('\n', stderr);
  free(log);
}

void RequireShaderSupport() {
  if (!GLEW_ARB_vertex_shader || !GLEW_ARB_fragment_shader) {
    puts("You don't have shader support :(. Pissah\xc3\xa4t\xc3\xa4. Quit.");
    exit(1);
  }
}

void BuildDeformProgram() {
  programDeformObject = glCreateProgramObjectARB();
  shaderDeformObject = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  glAttachObjectARB(programDeformObject, shaderDeformObject);
  glShaderSourceARB(shaderDeformObject, 1, &shaderSource, nullptr);
  // A compile error shows only in the log; the link status decides.
  glCompileShaderARB(shaderDeformObject);
  PrintInfoLog(shaderDeformObject);
  glLinkProgramARB(programDeformObject);
  GLint linked = 0;
  glGetObjectParameterivARB(programDeformObject, GL_OBJECT_LINK_STATUS_ARB, &linked);
  if (linked == 0) {
    puts("Shader could not be linked!");
    exit(-1);
  }
  sampler = glGetUniformLocationARB(programDeformObject, "sampler");
  shader = glGetUniformLocationARB(programDeformObject, "shader");
  mult = glGetUniformLocationARB(programDeformObject, "mult");
  PrintInfoLog(programDeformObject);
}
