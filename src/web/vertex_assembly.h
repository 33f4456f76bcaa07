// Vertex assembly for the browser's GL shim: immediate-mode calls between
// glBegin and glEnd become one array of complete vertices per primitive.
// The current colour and texture coordinate are kept as desktop GL keeps
// them (set before or inside a primitive, carried over to the next), each
// glVertex takes a copy of both, and glEnd hands on only what WebGL can
// draw. No GL in here, so it runs in a native unit test as well.
#pragma once
#include <cstdint>

// GL primitive numbers, as in GL/gl.h.
constexpr unsigned SHIM_POINTS = 0x0000;
constexpr unsigned SHIM_LINES = 0x0001;
constexpr unsigned SHIM_LINE_LOOP = 0x0002;
constexpr unsigned SHIM_LINE_STRIP = 0x0003;
constexpr unsigned SHIM_TRIANGLES = 0x0004;
constexpr unsigned SHIM_TRIANGLE_STRIP = 0x0005;
constexpr unsigned SHIM_TRIANGLE_FAN = 0x0006;
constexpr unsigned SHIM_QUADS = 0x0007;
constexpr unsigned SHIM_QUAD_STRIP = 0x0008;
constexpr unsigned SHIM_POLYGON = 0x0009;

// One vertex as the array draw reads it: position, colour, texture
// coordinate, 36 bytes.
struct shim_vertex {
  float x, y, z;
  float r, g, b, a;
  float s, t;
};

// Room for the largest primitive a frame draws (a turtle run of the fourth
// tree has some 14,000 vertices).
constexpr int SHIM_MAX_VERTICES = 1 << 18;

struct shim_state {
  float color[4] = {1, 1, 1, 1};
  float texcoord[2] = {0, 0};
  unsigned mode = SHIM_POINTS;
  bool inside = false;  // between glBegin and glEnd
  int count = 0;        // vertices collected since glBegin
  shim_vertex vertices[SHIM_MAX_VERTICES];
};

// What glEnd hands on: a WebGL primitive over the first `count` vertices
// of the state's array (count 0: nothing to draw).
struct shim_primitive {
  unsigned mode;
  int count;
};

void shim_begin(shim_state& s, unsigned mode);
// Desktop GL clamps vertex colours to [0, 1]; so does the shim.
void shim_color(shim_state& s, float r, float g, float b, float a);
void shim_texcoord(shim_state& s, float x, float y);
void shim_vertex_at(shim_state& s, float x, float y, float z);
// Ends the primitive: quads become triangles, a polygon a triangle fan;
// vertices that complete no primitive are dropped, as desktop GL drops them.
shim_primitive shim_end(shim_state& s);

// Consecutive primitives drawn as one triangle list: the build-up pictures
// draw one triangle at a time, each after a turn of the matrix, and one
// array draw for each would cost the browser more than the drawing does.
// A batch holds triangles whose positions are already through the matrix
// they were drawn with (eye space, drawn with the model-view matrix at
// identity) or in device coordinates (the quads of lines, drawn with both
// matrices at identity). Colours and texture coordinates stay per vertex.
enum shim_space : unsigned { SHIM_EYE_SPACE, SHIM_DEVICE_SPACE };

constexpr int SHIM_BATCH_VERTICES = 6 * 16384;

struct shim_batch {
  shim_space space = SHIM_EYE_SPACE;
  int count = 0;
  shim_vertex vertices[SHIM_BATCH_VERTICES];
};

// Appends the primitive that shim_end handed on (its WebGL mode, the first
// `count` vertices of v) as triangles, fans and strips taken apart, the
// positions through `matrix` (column-major, as GL keeps it; null leaves
// them). False, the batch unchanged, when it cannot join: points and lines
// never do, nor triangles of the other space or more than the room left.
// The caller then draws the batch, empties it and tries again; what an
// empty batch refuses is drawn on its own.
bool shim_batch_add(shim_batch& b, shim_space space, unsigned mode, const shim_vertex* v, int count,
                    const float* matrix);

// A line segment `width` pixels wide, reaching half a pixel beyond its
// ends, as two triangles (six vertices written
// to out) in normalised device coordinates: a and b are window-space ends
// (x, y in pixels, z in device depth), each with its own vertex data.
void shim_wide_segment(const shim_vertex& a, const float wa[3], const shim_vertex& b, const float wb[3],
                       float width, const int viewport[4], shim_vertex out[6]);

// A point `size` pixels across as the square that GL rasterises for it,
// two triangles (six vertices written to out) in normalised device
// coordinates, every corner with the point's own vertex data; w is its
// window position. False, nothing written, when its centre lies outside
// the viewport or the depth range: GL drops such a point whole.
bool shim_point_square(const shim_vertex& v, const float w[3], float size, const int viewport[4],
                       shim_vertex out[6]);

// Clips the segment from a to b (window coordinates wa, wb) to the
// viewport rectangle, moving the ends and their colours and texture
// coordinates along it; false when nothing of it is inside.
bool shim_clip_segment(shim_vertex& a, float wa[3], shim_vertex& b, float wb[3], const int viewport[4]);

// A texture coordinate of the 512x512 feedback picture on the 514x514
// texture that holds it inside a black ring of texels.
inline float shim_ringed_coordinate(float c) {
  return static_cast<float>((1.0 + 512.0 * c) / 514.0);
}
