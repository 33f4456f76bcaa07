// Running the capture tool from tests, and reading what it wrote.
#pragma once
#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <string>
#include <vector>

#include "process.h"

std::string capture_tool();
// The tool with these arguments, to the end (ten minutes at most).
ProcessResult capture(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

std::string make_dir(const std::string& stem);
void remove_dir(const std::string& dir);

// One ffprobe entry list, values a line.
std::string probe(const std::string& file, const std::string& what);
// The video stream decoded to RGB rows, frame after frame.
std::string decoded_rgb(const std::string& video);
// Waits for a condition, a long while at most (a loaded machine is slow).
bool wait_until(const std::function<bool()>& ready);
// The process id of a child of parent running name, or 0.
pid_t child_named(pid_t parent, const std::string& name);
