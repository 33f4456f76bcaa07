/*
 * Satisfies the linker for everything gfx.h declares without a single OpenGL call; EmptyTexture
 * returns 0.
 */
#include "gfx.h"
GLuint texture;
const char* shaderSource = "";
GLhandleARB programDeformObject, shaderDeformObject;
GLint sampler, shader, mult;
GLuint EmptyTexture(int) { return 0; }
void ViewOrtho() {}
void ViewPerspective() {}
void PrintInfoLog(GLhandleARB) {}
void RequireShaderSupport() {}
void BuildDeformProgram() {}
