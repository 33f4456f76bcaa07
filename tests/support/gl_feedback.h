// What a draw hands to OpenGL, as GL feedback mode reports it after the
// transformation and clipping: one record a primitive, window coordinates
// and colour for each vertex.
#pragma once
#include <functional>
#include <vector>

struct FeedbackVertex {
  float x, y, z;  // window coordinates; z in the depth range 0 to 1
  float r, g, b, a;
};

struct FeedbackPrimitive {
  int token;  // GL_LINE_TOKEN, GL_POLYGON_TOKEN, GL_POINT_TOKEN, ...
  std::vector<FeedbackVertex> vertices;
};

// Runs draw in GL_3D_COLOR feedback mode and returns its primitives in
// order; a buffer overflow fails the test.
std::vector<FeedbackPrimitive> feedback_primitives(const std::function<void()>& draw);
// The line segments among them.
std::vector<FeedbackPrimitive> lines_of(const std::vector<FeedbackPrimitive>& primitives);
