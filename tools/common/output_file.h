// A tool's output is the user's file. What the name is decides how it is
// written:
// - a regular file or a new name: into a temporary beside it (same
//   directory, so the rename is atomic; a short hidden name where the
//   output's own name leaves no room for more, so that any name the file
//   system takes can be an output; same extension, so tools that go by it,
//   like ffmpeg, pick the right format), renamed over it only when
//   complete, so an older file stays whole until then;
// - a symlink: followed, and the file it leads to is the one replaced (the
//   link stays a link);
// - a device, a FIFO or a socket: opened and written in place, never
//   replaced;
// - "-": standard output, written in place (it may be a pipe).
// Failing calls return false with errno set; messages name `path`, the
// user's name, never the temporary, and show it through output_shown.
//
// One rule for every tool, checked before anything is drawn or rendered:
// an output folder the user names (a folder of pictures) is made when it is
// missing, as one level below a folder that must exist; the folder of an
// output file must exist; and an output that cannot be written (no
// permission, a read-only file system, a name too long) fails at once.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

enum OutputKind {
  OUTPUT_REPLACED,  // regular file or new name: temporary, then rename
  OUTPUT_IN_PLACE,  // device, FIFO or socket
  OUTPUT_STDOUT,    // "-"
};

struct OutputFile {
  std::string path;    // the user's name
  std::string target;  // the file written in the end: path, or where its symlinks lead
  std::string temp;    // OUTPUT_REPLACED only: where it is written until the commit
  OutputKind kind = OUTPUT_REPLACED;
  bool exists = false;  // target existed when looked at
  dev_t dev = 0;        // identity of an existing target
  ino_t ino = 0;
  std::string resolved;  // a new name with its directory's symlinks resolved
  mode_t mode = 0;       // permissions of the file it replaces, kept
  int fd = -1;
  int temp_slot = -1;  // the temporary's entry in the stop-signal registry
};

// Looks at path without writing anything: fills kind, target and identity.
// Fails for a directory (EISDIR), a missing directory on the way (ENOENT),
// a symlink loop (ELOOP) and the like.
bool output_look(OutputFile* f, const std::string& path);

// A name as messages show it: as it is, or, when it holds a control
// character (a newline, an escape), in the shell's $'...' quoting, so that a
// message stays one line and the name pasted back names the file.
std::string output_shown(const std::string& name);
// The same in quotes either way: 'name' or $'...'.
std::string output_quoted(const std::string& name);

// The output folder dir, made when it is missing (its parent must exist);
// false with errno set (ENOTDIR when it is something else).
bool output_folder(const std::string& dir);

// Whether a looked-at output can be written, tried before any work: a
// replaced file by making its temporary and removing it again, a device or
// FIFO by its permissions. False with errno set.
bool output_probe(OutputFile* f);

// Same file under two names: the same device and inode, or, for new names,
// the same resolved path; standard output is the file it is redirected to.
bool output_same_file(const OutputFile& a, const OutputFile& b);
// True when no two of the looked-at outputs are the same file; otherwise
// *message says which two are ("A and B are the same file").
bool output_distinct(const std::vector<const OutputFile*>& files, std::string* message);

// Opens the output for writing (looking at path first unless output_look
// already did): creates the temporary and registers it for removal on a stop
// signal, or opens the device, FIFO or standard output in place. A FIFO
// blocks here until a reader opens it.
bool output_open(OutputFile* f, const std::string& path);
// Writes all of data; a failure sets errno (a short write to a full disk
// gives ENOSPC, a file-size limit EFBIG).
bool output_write(OutputFile* f, const void* data, size_t size);
// Flushes and closes; a replaced file is synced and renamed over its target.
// Only after this returns true is the output whole under its name.
bool output_commit(OutputFile* f);
// Closes what is open and removes the temporary, if any; an older file
// stays as it was. Safe to call on an output never opened or already done.
void output_discard(OutputFile* f);

// "cannot write PATH: REASON", with the user's path as shown and errno's
// text (or a reason of the caller's).
std::string output_failure(const OutputFile& f, int error);
std::string output_failure(const std::string& path, int error);
std::string output_failure(const std::string& path, const std::string& reason);
