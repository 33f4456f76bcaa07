// The feedback texture: every frame's scene pass is copied into it and shown
// back full screen, and the next frame draws it again as the trail.
#include <cstdlib>

#include "gfx.h"

GLuint texture;

GLuint EmptyTexture(int size) {
  // Zero texels: the first frame's trail quad samples transparent black.
  void* pixels = calloc(static_cast<size_t>(size) * size, 4);
  GLuint name;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  free(pixels);
  return name;
}
