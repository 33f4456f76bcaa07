// Captures what the turtle hands to OpenGL: the primitives of GL feedback
// mode, mapped back to turtle units.
#pragma once
#include <functional>
#include <vector>

#include "gl_feedback.h"

// Runs draw in feedback mode under a projection that maps turtle units in
// [-scale, scale] onto themselves (scale a power of two keeps it exact but
// for the last bits). Leaves identity matrices behind.
std::vector<FeedbackPrimitive> capture(float scale, const std::function<void()>& draw);
