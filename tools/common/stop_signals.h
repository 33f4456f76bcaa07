// How every tool stops when told to. SIGINT, SIGTERM and SIGHUP end the
// process at once with status 128 + the signal number: first the
// temporaries it has registered are removed and its registered child
// processes are sent SIGTERM; finished outputs and older files stay as they
// are. SIGPIPE and SIGXFSZ are ignored, so that a closed pipe or a file-size
// limit shows as a write error (EPIPE, EFBIG) that the tool reports.
//
// Install it before the first output is opened. A program using SDL installs
// it after SDL_Init, which puts handlers of its own on SIGINT and SIGTERM.
// Register and unregister from one thread only; the handler may run on any.
#pragma once
#include <sys/types.h>

void stop_signals_install();

// The stop signal received so far, or 0.
int stop_signal_received();

// While held, a stop signal is only recorded; the release then ends the
// process if one came. For a few steps that belong together, such as
// committing several outputs. Holds nest.
void stop_hold();
void stop_release();

// Stops the registered children (SIGTERM, then SIGKILL after half a
// second), removes the registered temporaries and ends the process with
// status; safe in a signal handler. For a tool that sees a stop request some other way (a closed
// window) and ends as a signal would.
[[noreturn]] void stop_exit(int status);

// A file to remove on a stop: returns its slot, or -1 when the path is too
// long or all slots are taken (then it is not removed on a stop).
int stop_register_temp(const char* path);
void stop_unregister_temp(int slot);
// A child process to stop with the tool.
void stop_register_child(pid_t pid);
void stop_unregister_child(pid_t pid);
