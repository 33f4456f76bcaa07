// The video files a capture writes, told apart by the name's extension:
// each container with the codecs that every player and video site takes in
// it as it is.
#pragma once
#include <string>
#include <vector>

struct Container {
  const char* extension;  // lower case, with the dot; "" for a name without one
  const char* muxer;      // ffmpeg's name for the container
  const char* described;  // what it holds, for --help and messages
  std::vector<const char*> video;     // ffmpeg's options for the H.264 or VP9 video
  std::vector<const char*> audio;     // and for the soundtrack
  bool holds_lossless;    // takes the FFV1 video of --lossless
  bool index_at_end;      // ISO media: its index is moved to the front once written
  bool slower_than_drawing;  // its video encodes slower than the show draws, even at the picture's size
};

// The container a video name asks for, or nullptr for an extension no
// container here has. A name without an extension (standard output, a FIFO,
// a device) gets Matroska.
const Container* container_for(const std::string& name);
// The extension of the name's last part, lower case ("" without one).
std::string name_extension(const std::string& name);
// The name less its extension: "show.mp4" gives "show".
std::string name_stem(const std::string& name);
// The extensions known, ".mkv, .mp4, ...", for messages.
std::string known_extensions();
