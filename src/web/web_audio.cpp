/*
 * Asks the page's SDL object; a missing audio object counts as paused.
 */
#include <emscripten.h>

#include "web_hooks.h"

EM_JS(int, web_audio_unpaused, (), { return SDL.audio && !SDL.audio.paused ? 1 : 0; });

bool web_audio_playing() {
  return web_audio_unpaused() != 0;
}
