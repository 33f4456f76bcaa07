// What the GL shim needs to hear from the rest of the browser build.
#pragma once

// Whether a program of our own is in use (the deform program's post pass).
void shim_program_in_use(bool in_use);
