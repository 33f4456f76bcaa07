#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stop_signals.h"

namespace {

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extension_of(const std::string& path) {
  const std::string base = base_of(path);
  size_t dot = base.rfind('.');
  return dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
}

// Follows symlinks one link at a time, so that a link to a name that does
// not exist yet leads to that name. Leaves *st as lstat of the end, or
// *missing set when nothing is there.
bool follow_links(std::string* target, struct stat* st, bool* missing) {
  for (int hops = 0; hops < 40; ++hops) {
    if (lstat(target->c_str(), st) != 0) {
      if (errno != ENOENT) return false;
      *missing = true;
      return true;
    }
    if (!S_ISLNK(st->st_mode)) {
      *missing = false;
      return true;
    }
    std::vector<char> link(static_cast<size_t>(st->st_size > 0 ? st->st_size : PATH_MAX) + 1);
    ssize_t n = readlink(target->c_str(), link.data(), link.size() - 1);
    if (n < 0) return false;
    std::string next(link.data(), static_cast<size_t>(n));
    *target = next[0] == '/' ? next : directory_of(*target) + "/" + next;
  }
  errno = ELOOP;
  return false;
}

// The temporary is named after its output (NAME.tmp.XXXXXX.EXT), and where
// that would pass the file system's limit on a name, short and fixed but for
// its random part, so that any name the file system takes works as an
// output. Either keeps the output's extension (tools like ffmpeg go by it)
// where that fits.
const char* const kShortTempPrefix = ".velquanta.tmp.";

// The mkstemps pattern of the temporary, and the extension after its X's.
std::string temp_pattern(const std::string& target, std::string* extension) {
  const std::string base = base_of(target);
  const std::string folder = target.substr(0, target.size() - base.size());
  *extension = extension_of(target);
  const std::string name = base + ".tmp.XXXXXX" + *extension;
  if (name.size() <= NAME_MAX) return folder + name;
  if (std::strlen(kShortTempPrefix) + 6 + extension->size() > NAME_MAX) extension->clear();
  return folder + kShortTempPrefix + "XXXXXX" + *extension;
}

bool open_temp(OutputFile* f) {
  std::string extension;
  const std::string pattern = temp_pattern(f->target, &extension);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // Held, so that a stop signal cannot come between the file and its entry.
  stop_hold();
  f->fd = mkostemps(name.data(), static_cast<int>(extension.size()), O_CLOEXEC);
  if (f->fd >= 0) {
    f->temp = name.data();
    f->temp_slot = stop_register_temp(f->temp.c_str());
  }
  int e = errno;
  stop_release();
  errno = e;
  if (f->fd < 0) return false;
  // mkstemp makes the file private; give it what the old file had, or what
  // any new file gets.
  mode_t mode = f->mode;
  if (!f->exists) {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(f->fd, mode) != 0) {
    int e = errno;
    output_discard(f);
    errno = e;
    return false;
  }
  return true;
}

}  // namespace

std::string output_shown(const std::string& name) {
  // Control characters: the C0 set, DEL, and the C1 set as UTF-8 encodes it.
  auto control_at = [&name](size_t i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f) return 1;
    if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(name[i + 1]) <= 0x9f)
      return 2;
    return 0;
  };
  bool plain = true;
  for (size_t i = 0; i < name.size() && plain; ++i) plain = control_at(i) == 0;
  if (plain) return name;
  // The shell's own quoting for such names: pasted back, it names the file.
  std::string shown = "$'";
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const int control = control_at(i);
    if (c == '\\' || c == '\'') {
      shown += '\\';
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (control > 0) {
      for (int k = 0; k < control; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(name[i + k]));
        shown += hex;
      }
      i += static_cast<size_t>(control - 1);
    } else {
      shown += c;
    }
  }
  return shown + "'";
}

std::string output_quoted(const std::string& name) {
  const std::string shown = output_shown(name);
  return shown == name ? "'" + name + "'" : shown;
}

bool output_folder(const std::string& dir) {
  if (dir.empty()) {
    errno = ENOENT;
    return false;
  }
  if (mkdir(dir.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

bool output_probe(OutputFile* f) {
  switch (f->kind) {
    case OUTPUT_REPLACED:
      if (!open_temp(f)) return false;
      output_discard(f);
      return true;
    case OUTPUT_IN_PLACE:
      // Opening a FIFO would wait for its reader: its permissions tell.
      return access(f->target.c_str(), W_OK) == 0;
    case OUTPUT_STDOUT:
      return true;
  }
  return false;
}

bool output_look(OutputFile* f, const std::string& path) {
  *f = OutputFile();
  f->path = path;
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat st;
  if (path == "-") {
    f->kind = OUTPUT_STDOUT;
    f->target = path;
    if (fstat(STDOUT_FILENO, &st) != 0) return false;
    f->exists = true;
    f->dev = st.st_dev;
    f->ino = st.st_ino;
    return true;
  }
  f->target = path;
  bool missing = false;
  if (!follow_links(&f->target, &st, &missing)) return false;
  if (missing) {
    // A new name: the directory must be there; its resolved path tells two
    // spellings of the same new name apart from two different names.
    char* dir = realpath(directory_of(f->target).c_str(), nullptr);
    if (dir == nullptr) return false;
    f->resolved = std::string(dir) + "/" + base_of(f->target);
    std::free(dir);
    if (base_of(f->target).empty()) {
      errno = EISDIR;
      return false;
    }
    f->kind = OUTPUT_REPLACED;
    return true;
  }
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  f->exists = true;
  f->dev = st.st_dev;
  f->ino = st.st_ino;
  f->mode = st.st_mode & 07777;
  f->kind = S_ISREG(st.st_mode) ? OUTPUT_REPLACED : OUTPUT_IN_PLACE;
  return true;
}

bool output_same_file(const OutputFile& a, const OutputFile& b) {
  if (a.exists && b.exists) return a.dev == b.dev && a.ino == b.ino;
  if (!a.exists && !b.exists) return a.resolved == b.resolved;
  return false;
}

bool output_distinct(const std::vector<const OutputFile*>& files, std::string* message) {
  for (size_t i = 0; i < files.size(); ++i)
    for (size_t j = i + 1; j < files.size(); ++j)
      if (output_same_file(*files[i], *files[j])) {
        *message = output_shown(files[i]->path) + " and " + output_shown(files[j]->path) + " are the same file";
        return false;
      }
  return true;
}

bool output_open(OutputFile* f, const std::string& path) {
  if (f->path != path || f->target.empty()) {
    if (!output_look(f, path)) return false;
  }
  switch (f->kind) {
    case OUTPUT_REPLACED:
      return open_temp(f);
    case OUTPUT_IN_PLACE:
      f->fd = open(f->target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      return f->fd >= 0;
    case OUTPUT_STDOUT:
      f->fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
      return f->fd >= 0;
  }
  return false;
}

bool output_write(OutputFile* f, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(f->fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool output_commit(OutputFile* f) {
  if (f->fd < 0) {
    errno = EBADF;
    return false;
  }
  // Some file systems only report a full disk when the data goes out.
  if (f->kind == OUTPUT_REPLACED && fsync(f->fd) != 0) return false;
  int fd = f->fd;
  f->fd = -1;
  if (close(fd) != 0) return false;
  if (f->kind != OUTPUT_REPLACED) return true;
  if (std::rename(f->temp.c_str(), f->target.c_str()) != 0) return false;
  // Renamed first, so a stop signal in between finds nothing to remove.
  stop_unregister_temp(f->temp_slot);
  f->temp_slot = -1;
  f->temp.clear();
  return true;
}

void output_discard(OutputFile* f) {
  int e = errno;
  if (f->fd >= 0) close(f->fd);
  f->fd = -1;
  if (!f->temp.empty()) unlink(f->temp.c_str());
  stop_unregister_temp(f->temp_slot);
  f->temp_slot = -1;
  f->temp.clear();
  errno = e;
}

std::string output_failure(const std::string& path, const std::string& reason) {
  return "cannot write " + output_shown(path) + ": " + reason;
}

std::string output_failure(const std::string& path, int error) { return output_failure(path, std::strerror(error)); }

std::string output_failure(const OutputFile& f, int error) { return output_failure(f.path, error); }
