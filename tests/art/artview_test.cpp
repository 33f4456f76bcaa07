// The preview tool writes a whole picture and three build-up stages for each
// asset; the whole picture has more lit pixels than any stage before it.
// Each PNG is whole or not there: a full disk or a file-size limit ends the
// run with the reason, and leaves no cut-off picture and no temporary.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "process.h"

namespace {

const std::string kTool = std::string(VELQUANTA_BINARY_DIR) + "/velquanta-artview";

// Counts lit pixels of a 1024x1024 RGB PNG, or -1 if it cannot be read.
long lit_pixels(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return -1;
  if (img.width != 1024 || img.height != 1024) {
    png_image_free(&img);
    return -1;
  }
  img.format = PNG_FORMAT_GRAY;
  std::string buf(PNG_IMAGE_SIZE(img), '\0');
  if (!png_image_finish_read(&img, nullptr, &buf[0], 0, nullptr)) return -1;
  long lit = 0;
  for (unsigned char c : buf)
    if (c > 128) ++lit;
  return lit;
}

TEST(ArtView, WritesEveryPictureAndItsBuildUp) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
  char dir[] = "/tmp/artview-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string cmd = kTool + " " + dir;
  // An X server that resets when its last client leaves refuses connections
  // for a moment; a second try rides that out.
  int status = -1;
  for (int attempt = 0; attempt < 3 && status != 0; ++attempt) status = system(cmd.c_str());
  ASSERT_EQ(status, 0);
  for (const char* name : {"art_intro", "art_title", "art_credits", "art_portrait1", "art_portrait2",
                           "art_portrait3", "art_logo"}) {
    long previous = 0;
    for (const char* stage : {"_25", "_50", "_75", ""}) {
      const std::string path = std::string(dir) + "/" + name + stage + ".png";
      const long lit = lit_pixels(path);
      EXPECT_GT(lit, previous) << path;
      previous = lit;
      remove(path.c_str());
    }
    // A picture lights a fair part of its square, never all of it.
    EXPECT_GT(previous, 1024L * 1024 / 20) << name;
    EXPECT_LT(previous, 1024L * 1024 * 9 / 10) << name;
  }
  rmdir(dir);
}

TEST(ArtView, HelpAndBadArgumentsAnswerBeforeAnythingIsDrawn) {
  ProcessResult help = run_process({kTool, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, "usage: velquanta-artview OUTDIR\n");
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  const Case cases[] = {
      {{}, "velquanta-artview: usage: velquanta-artview OUTDIR\n"},
      {{"--bogus"}, "velquanta-artview: usage: velquanta-artview OUTDIR\n"},
      {{"/tmp", "/tmp"}, "velquanta-artview: usage: velquanta-artview OUTDIR\n"},
      {{"/nonexistent-dir/pictures"},
       "velquanta-artview: cannot write /nonexistent-dir/pictures: No such file or directory\n"},
      {{"/etc/passwd"}, "velquanta-artview: cannot write /etc/passwd: Not a directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{kTool};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // No display: anything that got as far as drawing would fail otherwise.
    ProcessResult r = run_process(argv, {"DISPLAY"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
}

// Where the pictures stop fitting, the run stops with the reason; what is
// there is whole.
TEST(ArtView, AFullDiskGivesTheReasonAndLeavesOnlyWholePictures) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
  struct Case {
    const char* name;
    std::string setup;  // shell lines run with $D the output folder
    std::string limit;  // shell lines run just before the tool
    const char* first_failing;
    const char* reason;
    bool needs_mount;
  };
  const Case cases[] = {
      {"file-size limit", "", "trap '' XFSZ; ulimit -f 16;", "art_intro.png", "File too large", false},
      {"full device", "ln -s /dev/full \"$D/art_intro.png\"", "", "art_intro.png", "No space left on device", false},
      {"full file system", "", "", nullptr, "No space left on device", true},
  };
  for (const Case& c : cases) {
    const std::string dir = temp_path("artview-full");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    if (c.needs_mount && mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
      // Only root outside a locked-down container may mount a small disk.
      std::printf("%s: skipped, cannot mount a tmpfs here\n", c.name);
      rmdir(dir.c_str());
      continue;
    }
    ProcessResult r = run_process(
        {"bash", "-c", "D='" + dir + "'; " + c.setup + "\n" + c.limit + " exec '" + kTool + "' \"$D\""}, {}, 120000);
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(std::string(": ") + c.reason + "\n"), std::string::npos) << c.name << ": " << r.err;
    if (c.first_failing) {
      EXPECT_EQ(r.err, "velquanta-artview: cannot write " + dir + "/" + c.first_failing + ": " + c.reason + "\n");
    }
    for (const std::string& name : list_dir(dir)) {
      const std::string path = dir + "/" + name;
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) continue;  // the link to the device stays
      EXPECT_GT(lit_pixels(path), 0) << c.name << ": " << name << " is not a whole picture";
    }
    if (c.needs_mount) umount(dir.c_str());
    shell_output("rm -rf '" + dir + "'");
  }
}

// The tool's own words first, SDL's reason after them: the reason is worded
// differently by each SDL.
TEST(ArtView, WithoutADisplayItSaysWhatFailedAndExits1) {
  const std::string dir = temp_path("artview");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  ProcessResult r = run_process({kTool, dir}, {"DISPLAY", "SDL_VIDEODRIVER=x11"});
  rmdir(dir.c_str());
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  const std::string words = "velquanta-artview: cannot open a display for OpenGL: ";
  EXPECT_EQ(r.err.substr(0, words.size()), words) << r.err;
  EXPECT_GT(r.err.size(), words.size() + 1) << "the reason is missing";
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

}  // namespace
