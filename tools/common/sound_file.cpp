/*
 * Encodes stereo sound with libsndfile into an OutputFile. sound_format_for chooses the format,
 * sound_open starts the encoder, the two write functions feed it frames and sound_close finishes
 * it. libsndfile does its input and output through callbacks on the SoundOut, which work on the
 * file's descriptor or on a memory buffer that sound_close writes out at the end. The first write
 * error stays in the SoundOut, where the later steps check it.
 */
#include "sound_file.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

std::string lower_extension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "a.b/song" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
  // the cast to unsigned char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

SoundOut* of(void* user) {
  return static_cast<SoundOut*>(user);
}

sf_count_t get_length(void* user) {
  return of(user)->length;
}

sf_count_t seek(sf_count_t offset, int whence, void* user) {
  SoundOut* s = of(user);
  sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->position : s->length;
  // A position past the end is accepted; length grows only when something is written there.
  if (base + offset < 0) return -1;
  s->position = base + offset;
  return s->position;
}

sf_count_t read_bytes(void* ptr, sf_count_t count, void* user) {
  SoundOut* s = of(user);
  if (s->position >= s->length || count <= 0) return 0;
  sf_count_t n = std::min(count, s->length - s->position);
  if (s->in_memory) {
    std::memcpy(ptr, s->memory.data() + s->position, static_cast<size_t>(n));
  } else {
    ssize_t got = pread(s->file->fd, ptr, static_cast<size_t>(n), s->position);
    if (got < 0) return 0;
    n = got;
  }
  s->position += n;
  return n;
}

sf_count_t write_bytes(const void* ptr, sf_count_t count, void* user) {
  SoundOut* s = of(user);
  // After a failure nothing more is written, so the first error is the one reported.
  if (s->error != 0) return 0;
  if (s->in_memory) {
    size_t end = static_cast<size_t>(s->position + count);
    // No exception may cross libsndfile; a failed growth is a failed write.
    try {
      // Grows but never shrinks: rewriting the header at the front must keep the samples behind
      // it.
      if (s->memory.size() < end) s->memory.resize(end);
    } catch (const std::bad_alloc&) {
      s->error = ENOMEM;
      return 0;
    }
    std::memcpy(s->memory.data() + s->position, ptr, static_cast<size_t>(count));
  } else {
    const char* p = static_cast<const char*>(ptr);
    sf_count_t done = 0;
    while (done < count) {
      // pwrite may take less than asked: if 600 of 1000 bytes go out, the next turn writes 400 at
      // position + 600. The offset comes from position, not from the descriptor's own.
      ssize_t n = pwrite(s->file->fd, p + done, static_cast<size_t>(count - done), s->position + done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write of zero bytes sets no errno, so it is reported as a full disk.
        s->error = n < 0 ? errno : ENOSPC;
        s->position += done;
        s->length = std::max(s->length, s->position);
        return done;
      }
      done += n;
    }
  }
  s->position += count;
  s->length = std::max(s->length, s->position);
  return count;
}

sf_count_t tell(void* user) {
  return of(user)->position;
}

std::string failure(const SoundOut* s) {
  // A write error comes first, as it is more exact than libsndfile's own text.
  if (s->error != 0) return output_failure(*s->file, s->error);
  return output_failure(s->file->path, sf_strerror(s->sf));
}

}  // namespace

bool sound_format_for(const OutputFile& f, bool pcm16, int* format, std::string* error) {
  const std::string path = output_shown(f.path);
  std::string ext = lower_extension(f.path);
  // A device, a FIFO or standard output needs no name of a format.
  if (ext.empty() && f.kind != OUTPUT_REPLACED) ext = ".wav";
  int major = 0, sub = 0;
  if (ext == ".wav") {
    major = SF_FORMAT_WAV;
    sub = pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT;
  } else if (ext == ".flac") {
    major = SF_FORMAT_FLAC;
    // FLAC holds integer samples only, so 24 bits stand in for float.
    sub = pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24;
  } else if (ext == ".ogg") {
    if (pcm16) {
      *error = path + ": an Ogg Vorbis file has no 16-bit samples; --pcm16 needs .wav or .flac";
      return false;
    }
    major = SF_FORMAT_OGG;
    sub = SF_FORMAT_VORBIS;
  } else {
    *error = path + (ext.empty() ? ": no sound file extension" : ": unknown sound file extension " + output_quoted(ext)) +
             " (use .wav, .flac or .ogg)";
    return false;
  }
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  info.samplerate = kRate;
  info.channels = kChannels;
  info.format = major | sub;
  // The extension is known, but a libsndfile built without that codec refuses the format here.
  if (!sf_format_check(&info)) {
    *error = path + ": this libsndfile cannot write " + ext + " files";
    return false;
  }
  *format = info.format;
  return true;
}

bool sound_open(SoundOut* s, OutputFile* f, int format, sf_count_t frames_expected, std::string* error) {
  s->file = f;
  s->in_memory = f->kind != OUTPUT_REPLACED;
  s->position = s->length = 0;
  s->error = 0;
  if (s->in_memory) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    const int bytes = subtype == SF_FORMAT_FLOAT ? 4 : subtype == SF_FORMAT_PCM_24 ? 3 : 2;
    // Room for the uncompressed samples and some headers, to avoid copies while growing: 1000
    // float frames reserve 1000 * 2 * 4 + 4096 = 12096 bytes. It is no limit, since write_bytes
    // can still enlarge the buffer.
    s->memory.reserve(static_cast<size_t>(frames_expected) * kChannels * bytes + 4096);
  }
  static SF_VIRTUAL_IO io = {get_length, seek, read_bytes, write_bytes, tell};
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  info.samplerate = kRate;
  info.channels = kChannels;
  info.format = format;
  s->sf = sf_open_virtual(&io, SFM_WRITE, &info, s);
  if (s->sf == nullptr) {
    *error = s->error != 0 ? output_failure(*f, s->error) : output_failure(f->path, sf_strerror(nullptr));
    return false;
  }
  // Has to come before the first samples, because the chunk is part of the header.
  sf_command(s->sf, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // Integer formats get the float samples clipped, never wrapped.
  sf_command(s->sf, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return true;
}

bool sound_write_float(SoundOut* s, const float* frames, sf_count_t count) {
  // Checks error as well as the count, so a failed callback is noticed even if the count looks
  // full. failed is not reset here, so later calls return false too.
  if (sf_writef_float(s->sf, frames, count) != count || s->error != 0) s->failed = true;
  return !s->failed;
}

bool sound_write_short(SoundOut* s, const int16_t* frames, sf_count_t count) {
  if (sf_writef_short(s->sf, frames, count) != count || s->error != 0) s->failed = true;
  return !s->failed;
}

bool sound_close(SoundOut* s, std::string* error) {
  bool ok = !s->failed && s->error == 0;
  // Taken before sf_close, because sf_strerror needs the open handle.
  if (!ok) *error = failure(s);
  if (s->sf != nullptr) {
    // sf_close reports its own error code: nonzero when the file is bad.
    int closed = sf_close(s->sf);
    s->sf = nullptr;
    // Closing still flushes data and completes the header, so a write can fail here for the first
    // time. An earlier failure keeps its own message.
    if (ok && (closed != 0 || s->error != 0)) {
      ok = false;
      *error = s->error != 0 ? output_failure(*s->file, s->error)
                             : output_failure(s->file->path, sf_error_number(closed));
    }
  }
  // The buffer is complete only after sf_close. After a failure nothing of it is sent.
  if (ok && s->in_memory) {
    if (!output_write(s->file, s->memory.data(), static_cast<size_t>(s->length))) {
      ok = false;
      *error = output_failure(*s->file, errno);
    }
  }
  // Swapping with an empty vector gives the memory back, while clear() would keep the capacity.
  std::vector<char>().swap(s->memory);
  return ok;
}
