#include "containers.h"

#include <cctype>

// Visually lossless H.264 that every player takes.
#define H264_VIDEO "-c:v", "libx264", "-preset", "medium", "-crf", "12"
// AAC at a rate that leaves the song as it is to the ear, in the ISO media
// files that video sites and editors take without experimental flags.
#define AAC_AUDIO "-c:a", "aac", "-b:a", "320k"

static const Container kContainers[] = {
    {".mkv", "matroska", "Matroska: H.264 and FLAC (lossless audio)", {H264_VIDEO}, {"-c:a", "flac"}, true, false, false},
    {".mp4", "mp4", "MP4: H.264 and AAC 320k", {H264_VIDEO}, {AAC_AUDIO}, false, true, false},
    {".mov", "mov", "QuickTime: H.264 and AAC 320k", {H264_VIDEO}, {AAC_AUDIO}, false, true, false},
    // Constant quality (no bitrate cap), the rows of each tile on a core of
    // their own; Opus at 256k is past what the ear tells apart. VP9 takes
    // about three times H.264's time a frame.
    {".webm", "webm", "WebM: VP9 and Opus 256k",
     {"-c:v", "libvpx-vp9", "-crf", "18", "-b:v", "0", "-deadline", "good", "-cpu-used", "4", "-row-mt", "1",
      "-tile-columns", "2"},
     {"-c:a", "libopus", "-b:a", "256k"}, false, false, true},
};

std::string name_extension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string::npos || dot <= base) return "";
  std::string extension = name.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

std::string name_stem(const std::string& name) {
  return name.substr(0, name.size() - name_extension(name).size());
}

const Container* container_for(const std::string& name) {
  std::string extension = name_extension(name);
  if (extension.empty()) return &kContainers[0];
  for (const Container& c : kContainers)
    if (extension == c.extension) return &c;
  return nullptr;
}

std::string known_extensions() {
  std::string list;
  for (const Container& c : kContainers) list += (list.empty() ? "" : ", ") + std::string(c.extension);
  return list;
}
