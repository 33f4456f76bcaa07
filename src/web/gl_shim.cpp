// The browser's GL shim: the immediate-mode calls the scenes make, turned
// into what WebGL under the toolchain's GL emulation draws as desktop GL
// would. Each primitive is assembled here (vertex_assembly.h) instead of a
// crossing into JavaScript per vertex, and consecutive ones are collected
// into one triangle list, drawn with one array call when any other state
// changes, pixels are read or the frame ends. Lines
// wider than a pixel become quads, as WebGL draws lines one pixel wide, and
// points become squares in the same batch: the fourth tree's grid sets a
// size for each of its hundred points, which as WebGL points would be a
// hundred draws a frame. Rejected point sizes keep the previous one. WebGL has no clamp-to-border
// wrap: the 512x512 feedback texture is kept as a 514x514 one whose outer
// ring of texels stays black, the picture copied inside it, and texture
// coordinates mapped onto the inner part, so that linear filtering at its
// edges blends in black as desktop GL's clamp does. The emulation's own
// entry points keep their emscripten_ names.
#include <GL/gl.h>

#include <cstdint>

#include "gl_shim.h"
#include "vertex_assembly.h"

extern "C" {
void emscripten_glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void emscripten_glColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void emscripten_glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void emscripten_glEnableClientState(GLenum array);
void emscripten_glDisableClientState(GLenum array);
void emscripten_glDrawArrays(GLenum mode, GLint first, GLsizei count);
void emscripten_glTexParameteri(GLenum target, GLenum pname, GLint param);
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void* pixels);
void emscripten_glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                                    GLsizei width, GLsizei height);
void emscripten_glCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width,
                                 GLsizei height, GLint border);
void emscripten_glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                GLsizei height, GLenum format, GLenum type, const void* pixels);
void emscripten_glGetFloatv(GLenum pname, GLfloat* params);
void emscripten_glGetIntegerv(GLenum pname, GLint* params);
void emscripten_glMatrixMode(GLenum mode);
void emscripten_glPushMatrix();
void emscripten_glPopMatrix();
void emscripten_glLoadIdentity();
void emscripten_glEnable(GLenum cap);
void emscripten_glDisable(GLenum cap);
void emscripten_glHint(GLenum target, GLenum mode);
void emscripten_glClear(GLbitfield mask);
void emscripten_glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void emscripten_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void emscripten_glBlendFunc(GLenum sfactor, GLenum dfactor);
void emscripten_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             void* pixels);
}

namespace {

shim_state state;
// Desktop GL draws the demo's lines smoothed: with blending off the half
// covered pixels on either side show in full, about a pixel more in all.
constexpr float kSmoothFringe = 1.0f;
shim_batch batch;
// The matrix that the matrix calls change, as the scenes last chose it.
GLenum matrix_mode = GL_MODELVIEW;
float line_width = 1.0f;
float point_size = 1.0f;
bool arrays_on = false;
// A program of our own reads position and texture coordinate only: it has
// no colour attribute to feed.
bool colors_on = false;
bool program_in_use = false;

// The feedback texture: its name once made, and whether it holds a copy.
constexpr int kPicture = 512, kRinged = kPicture + 2;
GLuint bound_texture = 0;
GLuint feedback_texture = 0;
bool feedback_copied = false;

void draw(unsigned mode, shim_vertex* v, int count) {
  const GLsizei stride = sizeof(shim_vertex);
  // The deform program maps its coordinates itself (gl_arb.cpp).
  if (!program_in_use && bound_texture != 0 && bound_texture == feedback_texture) {
    for (int i = 0; i < count; ++i) {
      v[i].s = shim_ringed_coordinate(v[i].s);
      v[i].t = shim_ringed_coordinate(v[i].t);
    }
  }
  if (!arrays_on) {
    emscripten_glEnableClientState(GL_VERTEX_ARRAY);
    emscripten_glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    arrays_on = true;
  }
  if (colors_on == program_in_use) {
    colors_on = !program_in_use;
    if (colors_on) emscripten_glEnableClientState(GL_COLOR_ARRAY);
    else emscripten_glDisableClientState(GL_COLOR_ARRAY);
  }
  emscripten_glVertexPointer(3, GL_FLOAT, stride, &v->x);
  if (colors_on) emscripten_glColorPointer(4, GL_FLOAT, stride, &v->r);
  emscripten_glTexCoordPointer(2, GL_FLOAT, stride, &v->s);
  emscripten_glDrawArrays(mode, 0, count);
}

// Draws what the batch holds, with the matrices its space asks for, and
// empties it. The scenes' own matrices are as they were after.
void flush() {
  if (batch.count == 0) return;
  const bool device = batch.space == SHIM_DEVICE_SPACE;
  if (device) {
    emscripten_glMatrixMode(GL_PROJECTION);
    emscripten_glPushMatrix();
    emscripten_glLoadIdentity();
  }
  emscripten_glMatrixMode(GL_MODELVIEW);
  emscripten_glPushMatrix();
  emscripten_glLoadIdentity();
  draw(GL_TRIANGLES, batch.vertices, batch.count);
  emscripten_glPopMatrix();
  if (device) {
    emscripten_glMatrixMode(GL_PROJECTION);
    emscripten_glPopMatrix();
  }
  if (matrix_mode != GL_MODELVIEW || device) emscripten_glMatrixMode(matrix_mode);
  batch.count = 0;
}

// Into the batch, drawing it first when the primitive cannot join it; one
// that even an empty batch refuses is drawn on its own.
void batched(shim_space space, unsigned mode, shim_vertex* v, int count, const float* matrix) {
  if (shim_batch_add(batch, space, mode, v, count, matrix)) return;
  flush();
  if (shim_batch_add(batch, space, mode, v, count, matrix)) return;
  draw(mode, v, count);
}

// x, y in window pixels and z in device depth, through the current matrices.
void to_window(const float m[16], const int vp[4], const shim_vertex& v, float out[3]) {
  const double x = v.x, y = v.y, z = v.z;
  const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
  const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
  const double cz = m[2] * x + m[6] * y + m[10] * z + m[14];
  double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
  if (cw == 0) cw = 1;
  out[0] = static_cast<float>(vp[0] + (cx / cw + 1) * vp[2] / 2);
  out[1] = static_cast<float>(vp[1] + (cy / cw + 1) * vp[3] / 2);
  out[2] = static_cast<float>(cz / cw);
}

void multiply(const float a[16], const float b[16], float out[16]) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(a[k * 4 + r]) * b[c * 4 + k];
      out[c * 4 + r] = static_cast<float>(sum);
    }
}

// The current projection times model-view, and the viewport: what takes a
// vertex to window pixels.
void window_transform(float mvp[16], int vp[4]) {
  float projection[16], modelview[16];
  emscripten_glGetFloatv(GL_PROJECTION_MATRIX, projection);
  emscripten_glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  emscripten_glGetIntegerv(GL_VIEWPORT, vp);
  multiply(projection, modelview, mvp);
}

// Lines are clipped to the viewport here, in window pixels, and drawn as
// quads (WebGL draws lines one pixel wide) in device coordinates, batched.
void draw_lines(const shim_vertex* v, int count, int step) {
  float mvp[16];
  int vp[4];
  window_transform(mvp, vp);
  // Desktop GL smooths lines no thinner than a pixel.
  const float width = (line_width > 1.0f ? line_width : 1.0f) + kSmoothFringe;
  for (int i = 0; i + 1 < count; i += step) {
    float a[3], b[3];
    to_window(mvp, vp, v[i], a);
    to_window(mvp, vp, v[i + 1], b);
    shim_vertex va = v[i], vb = v[i + 1], quad[6];
    if (!shim_clip_segment(va, a, vb, b, vp)) continue;
    shim_wide_segment(va, a, vb, b, width, vp, quad);
    batched(SHIM_DEVICE_SPACE, GL_TRIANGLES, quad, 6, nullptr);
  }
}

// Points as squares of the current size, in device coordinates, batched.
void draw_points(const shim_vertex* v, int count) {
  float mvp[16];
  int vp[4];
  window_transform(mvp, vp);
  for (int i = 0; i < count; ++i) {
    float w[3];
    to_window(mvp, vp, v[i], w);
    shim_vertex square[6];
    if (shim_point_square(v[i], w, point_size, vp, square)) batched(SHIM_DEVICE_SPACE, GL_TRIANGLES, square, 6, nullptr);
  }
}

}  // namespace

void shim_program_in_use(bool in_use) {
  flush();
  program_in_use = in_use;
}

void shim_flush() {
  flush();
}

extern "C" {

void glBegin(GLenum mode) { shim_begin(state, mode); }

void glEnd() {
  const unsigned mode = state.mode;
  shim_primitive p = shim_end(state);
  if (p.count == 0) return;  // WebGL is not asked to draw nothing
  const bool lines = mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP;
  if (p.mode == GL_POINTS) {
    draw_points(state.vertices, p.count);
    if (matrix_mode != GL_MODELVIEW) flush();
    return;
  }
  // Batches are drawn with the model-view matrix replaced: only while it
  // is the matrix the scenes change do primitives join them.
  if (matrix_mode != GL_MODELVIEW) {
    flush();
    if (!lines) {
      draw(p.mode, state.vertices, p.count);
      return;
    }
  }
  if (!lines) {
    float modelview[16];
    emscripten_glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    batched(SHIM_EYE_SPACE, p.mode, state.vertices, p.count, modelview);
    return;
  }
  if (mode == GL_LINE_LOOP && p.count < SHIM_MAX_VERTICES) state.vertices[p.count++] = state.vertices[0];
  draw_lines(state.vertices, p.count, mode == GL_LINES ? 2 : 1);
  if (matrix_mode != GL_MODELVIEW) flush();
}

void glVertex2f(GLfloat x, GLfloat y) { shim_vertex_at(state, x, y, 0); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { shim_vertex_at(state, x, y, z); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { shim_color(state, r, g, b, 1); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { shim_color(state, r, g, b, a); }
void glTexCoord2f(GLfloat s, GLfloat t) { shim_texcoord(state, s, t); }

void glLineWidth(GLfloat width) {
  if (width > 0) line_width = width;
}

// Desktop GL rejects a size of 0 or less and keeps the previous one.
void glPointSize(GLfloat size) {
  if (size > 0) point_size = size;
}

// Every change of GL state draws the batch first, under the state it was
// collected in; the model-view matrix is read with each primitive instead.
void glMatrixMode(GLenum mode) {
  flush();
  matrix_mode = mode;
  emscripten_glMatrixMode(mode);
}
void glClear(GLbitfield mask) {
  flush();
  emscripten_glClear(mask);
}
void glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  flush();
  emscripten_glClearColor(r, g, b, a);
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  flush();
  emscripten_glViewport(x, y, width, height);
}
void glBlendFunc(GLenum sfactor, GLenum dfactor) {
  flush();
  emscripten_glBlendFunc(sfactor, dfactor);
}
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
  flush();
  emscripten_glReadPixels(x, y, width, height, format, type, pixels);
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  flush();
  if (param == GL_CLAMP) param = GL_CLAMP_TO_EDGE;
  emscripten_glTexParameteri(target, pname, param);
}

void glBindTexture(GLenum target, GLuint texture) {
  flush();
  if (target == GL_TEXTURE_2D) bound_texture = texture;
  emscripten_glBindTexture(target, texture);
}

// The feedback texture is made with its ring, and made anew the same way.
void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
  flush();
  if (target == GL_TEXTURE_2D && level == 0 && width == kPicture && height == kPicture &&
      (feedback_texture == 0 || bound_texture == feedback_texture)) {
    feedback_texture = bound_texture;
    feedback_copied = false;
    static const uint8_t zeros[kRinged * kRinged * 4] = {};
    emscripten_glTexImage2D(target, 0, GL_RGBA, kRinged, kRinged, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros);
    return;
  }
  emscripten_glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

// The capture goes inside the ring, which stays black.
void glCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width,
                      GLsizei height, GLint border) {
  flush();
  if (target != GL_TEXTURE_2D || level != 0 || bound_texture != feedback_texture || feedback_texture == 0 ||
      width != kPicture || height != kPicture || internalformat != GL_RGB) {
        emscripten_glCopyTexImage2D(target, level, internalformat, x, y, width, height, border);
    return;
  }
  if (!feedback_copied) {
    static const uint8_t zeros[kRinged * kRinged * 4] = {};  // rows padded to four bytes
    emscripten_glTexImage2D(target, 0, GL_RGB, kRinged, kRinged, 0, GL_RGB, GL_UNSIGNED_BYTE, zeros);
    feedback_copied = true;
  }
  emscripten_glCopyTexSubImage2D(target, 0, 1, 1, x, y, width, height);
}

// WebGL lines are never smoothed and always interpolate colours: the
// line-smoothing switch and hint and the shade model have nothing to set.
void glEnable(GLenum cap) {
  if (cap == GL_LINE_SMOOTH) return;
  flush();
  emscripten_glEnable(cap);
}
void glDisable(GLenum cap) {
  if (cap == GL_LINE_SMOOTH) return;
  flush();
  emscripten_glDisable(cap);
}
void glHint(GLenum target, GLenum mode) {
  if (target == GL_LINE_SMOOTH_HINT) return;
  flush();
  emscripten_glHint(target, mode);
}
void glShadeModel(GLenum) {}

}  // extern "C"
