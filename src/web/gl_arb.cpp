// The ARB shader-object entry points the deform program is built with, on
// the core entry points the GL emulation has (they do the same). WebGL also
// wants a vertex shader in every program: a program linked without one gets
// a pass-through that hands on the position and the first texture
// coordinate, as the fixed-function vertex stage does on the desktop.
#include <GL/gl.h>
#include <GL/glext.h>

#include "gl_shim.h"

extern "C" {
GLuint emscripten_glCreateProgram();
GLuint emscripten_glCreateShader(GLenum type);
void emscripten_glAttachShader(GLuint program, GLuint shader);
void emscripten_glShaderSource(GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length);
void emscripten_glCompileShader(GLuint shader);
void emscripten_glLinkProgram(GLuint program);
GLboolean emscripten_glIsProgram(GLuint object);
void emscripten_glGetProgramiv(GLuint program, GLenum pname, GLint* params);
void emscripten_glGetShaderiv(GLuint shader, GLenum pname, GLint* params);
void emscripten_glGetProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, GLchar* log);
void emscripten_glGetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* log);
void emscripten_glGetAttachedShaders(GLuint program, GLsizei max, GLsizei* count, GLuint* shaders);
GLint emscripten_glGetUniformLocation(GLuint program, const GLchar* name);
void emscripten_glUseProgram(GLuint program);
void emscripten_glUniform1i(GLint location, GLint v0);
void emscripten_glUniform1f(GLint location, GLfloat v0);
}

namespace {

const char* const kPassThrough =
    "void main()\n"
    "{\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
    "}\n";

// The feedback picture sits inside a black ring of texels (gl_shim.cpp):
// the fragment shader's lookups are mapped onto it.
const char* const kRingedLookup =
    "vec4 ringedTexture2D(sampler2D s, vec2 c)\n"
    "{\n"
    "    return texture2D(s, (1.0 + 512.0 * c) / 514.0);\n"
    "}\n"
    "#define texture2D ringedTexture2D\n";

bool has_vertex_shader(GLuint program) {
  GLuint shaders[8];
  GLsizei count = 0;
  emscripten_glGetAttachedShaders(program, 8, &count, shaders);
  for (GLsizei i = 0; i < count; ++i) {
    GLint type = 0;
    emscripten_glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
    if (type == GL_VERTEX_SHADER) return true;
  }
  return false;
}

}  // namespace

extern "C" {

GLhandleARB glCreateProgramObjectARB() { return emscripten_glCreateProgram(); }
GLhandleARB glCreateShaderObjectARB(GLenum type) { return emscripten_glCreateShader(type); }
void glAttachObjectARB(GLhandleARB program, GLhandleARB shader) { emscripten_glAttachShader(program, shader); }

void glShaderSourceARB(GLhandleARB shader, GLsizei count, const GLcharARB** string, const GLint* length) {
  GLint type = 0;
  emscripten_glGetShaderiv(shader, GL_SHADER_TYPE, &type);
  if (type != GL_FRAGMENT_SHADER || length != nullptr || count < 1 || count > 15) {
    emscripten_glShaderSource(shader, count, string, length);
    return;
  }
  const GLchar* sources[16] = {kRingedLookup};
  for (GLsizei i = 0; i < count; ++i) sources[i + 1] = string[i];
  emscripten_glShaderSource(shader, count + 1, sources, nullptr);
}

void glCompileShaderARB(GLhandleARB shader) { emscripten_glCompileShader(shader); }

void glLinkProgramARB(GLhandleARB program) {
  if (!has_vertex_shader(program)) {
    GLuint vertex = emscripten_glCreateShader(GL_VERTEX_SHADER);
    emscripten_glShaderSource(vertex, 1, &kPassThrough, nullptr);
    emscripten_glCompileShader(vertex);
    emscripten_glAttachShader(program, vertex);
  }
  emscripten_glLinkProgram(program);
}

// Program and shader names never coincide: one counter hands out both.
void glGetObjectParameterivARB(GLhandleARB object, GLenum pname, GLint* params) {
  if (emscripten_glIsProgram(object)) emscripten_glGetProgramiv(object, pname, params);
  else emscripten_glGetShaderiv(object, pname, params);
}

void glGetInfoLogARB(GLhandleARB object, GLsizei size, GLsizei* length, GLcharARB* log) {
  if (emscripten_glIsProgram(object)) emscripten_glGetProgramInfoLog(object, size, length, log);
  else emscripten_glGetShaderInfoLog(object, size, length, log);
}

GLint glGetUniformLocationARB(GLhandleARB program, const GLcharARB* name) {
  return emscripten_glGetUniformLocation(program, name);
}

// The shim's batch is drawn under the program it was collected under.
void glUseProgramObjectARB(GLhandleARB program) {
  shim_program_in_use(program != 0);
  emscripten_glUseProgram(program);
}
void glUniform1iARB(GLint location, GLint v0) {
  shim_flush();
  emscripten_glUniform1i(location, v0);
}
void glUniform1fARB(GLint location, GLfloat v0) {
  shim_flush();
  emscripten_glUniform1f(location, v0);
}

}  // extern "C"
