// How a capture stops early. SIGINT, SIGTERM and SIGHUP end the process at
// once from the handler: the registered temporaries are removed, the encoder
// is told to stop, and the status is 128 + the signal, so nothing waits on a
// frame or a full pipe. Older outputs are never touched: they are replaced
// only by a rename at the very end.
#pragma once
#include <sys/types.h>

// Installs the handlers; call after SDL_Init, which installs its own.
void stop_on_signals();
// Temporaries the handler removes. The path is copied; slots are few.
int register_temporary(const char* path);
void unregister_temporary(int slot);
// A child process the handler ends as well (0 for none).
void register_child(pid_t pid);
