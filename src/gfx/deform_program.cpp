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

// A driver may offer both shader extensions and still not the shader-object
// interface they are used through: GLEW then leaves its entry points null.
// These are all the ones the deform program and its post pass call.
static bool HaveShaderEntryPoints() {
#ifdef __EMSCRIPTEN__
  return true;  // the browser build links them directly
#else
  const void* const entry_points[] = {
      reinterpret_cast<const void*>(glCreateProgramObjectARB), reinterpret_cast<const void*>(glCreateShaderObjectARB),
      reinterpret_cast<const void*>(glAttachObjectARB),        reinterpret_cast<const void*>(glShaderSourceARB),
      reinterpret_cast<const void*>(glCompileShaderARB),       reinterpret_cast<const void*>(glLinkProgramARB),
      reinterpret_cast<const void*>(glGetObjectParameterivARB), reinterpret_cast<const void*>(glGetInfoLogARB),
      reinterpret_cast<const void*>(glGetUniformLocationARB),  reinterpret_cast<const void*>(glUseProgramObjectARB),
      reinterpret_cast<const void*>(glUniform1iARB),           reinterpret_cast<const void*>(glUniform1fARB),
  };
  for (const void* entry : entry_points)
    if (entry == nullptr) return false;
  return true;
#endif
}

void RequireShaderSupport() {
  if (!GLEW_ARB_vertex_shader || !GLEW_ARB_fragment_shader || !HaveShaderEntryPoints()) {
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
