// The rendering toolkit: the screen-space view pair, the feedback texture and
// the deform program that every frame's post pass goes through.
#pragma once
#include <GL/glew.h>

// The one 512x512 texture every frame passes through.
extern GLuint texture;

GLuint EmptyTexture(int size);
void ViewOrtho();
void ViewPerspective();

// The deform program and its uniforms.
extern const char* shaderSource;
extern GLhandleARB programDeformObject;
extern GLhandleARB shaderDeformObject;
extern GLint sampler;
extern GLint shader;
extern GLint mult;

void PrintInfoLog(GLhandleARB object);
// Exits with the shader-support message if either ARB shader extension or
// any shader-object entry point the program uses is missing; start-up calls
// it once GLEW is up, before the program is built.
void RequireShaderSupport();
// Builds the deform program and looks up its uniforms; exits on a link
// failure.
void BuildDeformProgram();
