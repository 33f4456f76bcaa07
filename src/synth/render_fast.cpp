#include "synth.h"

void synth_render(float* buffer) { synth_render_reference(buffer); }
void synth_render_threads(float* buffer, int) { synth_render_reference(buffer); }
