#include "web_page.h"

#include <emscripten.h>

EM_JS(void, web_set_state_js, (const char* state), { Module.velquantaState(UTF8ToString(state)); });
EM_JS(void, web_show_progress, (int done, int total), { Module.velquantaProgress(done, total); });
EM_JS(void, web_mark_time_js, (const char* name), { Module.velquantaMark(UTF8ToString(name)); });
EM_JS(void, web_frame_drawn, (double k), { Module.velquantaFrameDrawn(k); });
EM_JS(int, web_fixed_fps, (), { return Module.velquantaFixedFps || 0; });
EM_JS(int, web_warm_up, (), { return Module.velquantaWarmUp ? 1 : 0; });
EM_JS(int, web_sound_open, (), { return Module.velquantaSound.open() ? 1 : 0; });
EM_JS(void, web_sound_load, (int frames), { Module.velquantaSound.load(frames); });
EM_JS(void, web_sound_play, (), { Module.velquantaSound.play(); });
EM_JS(double, web_sound_seconds, (), { return Module.velquantaSound.seconds(); });

EM_JS(void, web_exited, (int code), { Module.velquantaExited(code); });

// Every exit() of the program passes here on its way out (the link wraps
// it): the page is told first, as newer toolchains no longer call its quit
// hook while a main loop runs, and then the toolchain's own exit goes on.
extern "C" [[noreturn]] void __real_exit(int code);
extern "C" [[noreturn]] void __wrap_exit(int code) {
  web_exited(code);
  __real_exit(code);
}

void web_set_state(const char* state) {
  web_set_state_js(state);
}

void web_mark_time(const char* name) {
  web_mark_time_js(name);
}
