// What the GL shim needs to hear from the rest of the browser build.
#pragma once

// Whether a program of our own is in use (the deform program's post pass);
// told before the program changes.
void shim_program_in_use(bool in_use);
// Draws the primitives collected so far: before the frame is shown.
void shim_flush();
