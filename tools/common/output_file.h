// An output file that appears under its final name only when it is
// complete: written to a temporary file beside it (same directory, so the
// rename is atomic; same extension, so tools that go by it, like ffmpeg,
// pick the right format), renamed at the end.
#pragma once
#include <string>

struct OutputFile {
  std::string path;  // the final name
  std::string temp;  // where it is written until then
  int fd = -1;
};

// Creates the temporary file; false (with errno set) when the directory
// cannot take it.
bool output_open(OutputFile* f, const std::string& path);
// Closes what is still open and renames the finished file to its final
// name; false on failure.
bool output_commit(OutputFile* f);
// Removes the temporary file, if any.
void output_discard(OutputFile* f);
