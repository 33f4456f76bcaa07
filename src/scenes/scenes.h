// The timeline and the scenes: one call per frame picks the scene whose
// window holds the music time and draws it through the scene frame.
#pragma once

// One whole frame: prologue (clocks, sync snapshot, pause and end tests),
// the scene of the music time, epilogue (swap, frame clock).
void render();

// The scene part of a frame alone, for music time T, with the frame clock
// and sync values as they stand in their globals. render() calls it between
// its prologue and epilogue; tests and the capture tool call it directly.
void render_scenes(float T);
