// Captures what the turtle hands to OpenGL: the primitives of GL feedback
// mode, mapped back to turtle units.
#pragma once
#include <functional>
#include <vector>

struct FeedbackVertex {
  float x, y, z;
  float r, g, b, a;
};

struct FeedbackPrimitive {
  int token;  // GL_LINE_TOKEN, GL_POLYGON_TOKEN, ...
  std::vector<FeedbackVertex> vertices;
};

// Runs draw in feedback mode under a projection that maps turtle units in
// [-scale, scale] onto themselves (scale a power of two keeps it exact but
// for the last bits). Leaves identity matrices behind.
std::vector<FeedbackPrimitive> capture(float scale, const std::function<void()>& draw);
// The line segments among them.
std::vector<FeedbackPrimitive> lines_of(const std::vector<FeedbackPrimitive>& primitives);
