// 8-bit RGB pictures as PNG files, written through an OutputFile: whole
// under their name or not at all, every write checked.
#pragma once
#include <cstdint>
#include <string>

#include "output_file.h"

// Encodes width x height RGB pixels (rows of width * 3 bytes, top row first,
// or bottom row first as OpenGL reads them when bottom_up) into the open
// output. False with *error naming the output's path and the reason.
bool png_write_rgb(OutputFile* f, const uint8_t* rgb, int width, int height, bool bottom_up, std::string* error);

// The whole round: opens path, encodes, commits; on any failure nothing new
// is left under path and *error says why.
bool png_save_rgb(const std::string& path, const uint8_t* rgb, int width, int height, bool bottom_up,
                  std::string* error);
