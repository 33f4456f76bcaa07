#include "output_file.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static std::string extension_of(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot);
}

bool output_open(OutputFile* f, const std::string& path) {
  f->path = path;
  const std::string extension = extension_of(path);
  f->temp = path + ".tmp.XXXXXX" + extension;
  std::vector<char> name(f->temp.begin(), f->temp.end());
  name.push_back('\0');
  f->fd = mkstemps(name.data(), static_cast<int>(extension.size()));
  if (f->fd < 0) {
    f->temp.clear();
    return false;
  }
  f->temp = name.data();
  // mkstemp makes the file private; give it the permissions of any new file.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(f->fd, 0666 & ~mask);
  return true;
}

bool output_commit(OutputFile* f) {
  if (f->fd >= 0) close(f->fd);
  f->fd = -1;
  if (std::rename(f->temp.c_str(), f->path.c_str()) != 0) return false;
  f->temp.clear();
  return true;
}

void output_discard(OutputFile* f) {
  if (f->fd >= 0) close(f->fd);
  f->fd = -1;
  if (!f->temp.empty()) unlink(f->temp.c_str());
  f->temp.clear();
}
