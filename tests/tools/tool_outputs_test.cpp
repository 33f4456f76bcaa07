// What every tool does with the outputs it is given: the same rule for
// folders, names and unwritable places in velquanta-wav, velquanta-artview
// and velquanta-capture, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "process.h"

namespace {

const std::string kBin = VELQUANTA_BINARY_DIR;
const std::string kWav = kBin + "/velquanta-wav";
const std::string kArtview = kBin + "/velquanta-artview";
const std::string kCapture = kBin + "/velquanta-capture";
// A capture of a few frames: enough to write every kind of output.
const std::vector<std::string> kShortRange = {"--from", "10", "--to", "10.1"};

bool have_display() { return getenv("DISPLAY") != nullptr; }

std::vector<std::string> with(std::vector<std::string> argv, const std::vector<std::string>& more) {
  argv.insert(argv.end(), more.begin(), more.end());
  return argv;
}

std::string tool_name(const std::vector<std::string>& argv) { return argv[0].substr(argv[0].rfind('/') + 1); }

size_t lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// Leftover temporaries in a folder, by the mark their names carry.
std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> left;
  for (const std::string& name : list_dir(dir))
    if (name.find(".tmp.") != std::string::npos) left.push_back(name);
  return left;
}

struct Folder {
  std::string path = temp_path("outputs");
  Folder() { mkdir(path.c_str(), 0755); }
  ~Folder() { shell_output("chmod -R u+w '" + path + "' 2>/dev/null; rm -rf '" + path + "'"); }
};

// A name with a newline or an escape in it is shown in the shell's quoting:
// every message stays one line, and the name pasted back names the file.
TEST(ToolOutputs, NamesWithControlCharactersAreShownQuotedOnOneLine) {
  struct Case {
    std::vector<std::string> argv;
    std::string err;
  };
  const Case cases[] = {
      {{kWav, "/nonexistent/a\nb.wav"}, "velquanta-wav: cannot write $'/nonexistent/a\\nb.wav': No such file or directory\n"},
      {{kWav, "a.w\tv"}, "velquanta-wav: $'a.w\\tv': unknown sound file extension $'.w\\tv' (use .wav, .flac or .ogg)\n"},
      {{kArtview, "/nonexistent/a\x1b[2Jb"},
       "velquanta-artview: cannot write $'/nonexistent/a\\x1b[2Jb': No such file or directory\n"},
      {{kCapture, "--out", "/nonexistent/it's\r.mkv"},
       "velquanta-capture: cannot write $'/nonexistent/it\\'s\\r.mkv': No such file or directory\n"},
      {{kCapture, "--frames", "/nonexistent/a\nb"},
       "velquanta-capture: cannot write $'/nonexistent/a\\nb': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = run_process(c.argv, {"DISPLAY"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
  // A file written under such a name is reported the same way.
  Folder folder;
  ProcessResult r = run_process({kWav, folder.path + "/song\n1.wav"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("\nwrote $'" + folder.path + "/song\\n1.wav' ("), std::string::npos) << r.err;
  EXPECT_EQ(list_dir(folder.path), std::vector<std::string>{"song\n1.wav"});
}

// An output folder is made when it is missing, one level below one that is
// there; the folder of an output file must be there.
TEST(ToolOutputs, AMissingOutputFolderIsMadeAndAMissingParentRefused) {
  Folder folder;
  const std::string missing = folder.path + "/missing";
  const std::vector<std::vector<std::string>> refused = {
      {kWav, missing + "/song.wav"},
      {kArtview, missing + "/pictures"},
      {kCapture, "--out", missing + "/show.mkv"},
      {kCapture, "--frames", missing + "/frames"},
  };
  for (const std::vector<std::string>& argv : refused) {
    const std::string named = argv.back();
    ProcessResult r = run_process(argv, {"DISPLAY"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, tool_name(argv) + ": cannot write " + named + ": No such file or directory\n");
  }
  EXPECT_EQ(list_dir(folder.path), std::vector<std::string>{}) << "nothing is made on the way";

  if (!have_display()) GTEST_SKIP() << "no display to draw into a new folder";
  const std::vector<std::vector<std::string>> made = {
      {kArtview, folder.path + "/pictures"},
      with({kCapture, "--frames", folder.path + "/frames"}, kShortRange),
  };
  for (const std::vector<std::string>& argv : made) {
    const std::string dir = argv[argv[0] == kArtview ? 1 : 2];
    ProcessResult r = run_process(argv, {}, 300000);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> pngs;
    for (const std::string& name : list_dir(dir))
      if (name.size() > 4 && name.substr(name.size() - 4) == ".png") pngs.push_back(name);
    EXPECT_GE(pngs.size(), 3u) << dir;
    EXPECT_EQ(temporaries(dir), std::vector<std::string>{}) << dir;
  }
}

// A place the user cannot write is found out at once: status 2 and the
// reason, before the song is rendered or a display is opened (none is set
// here, so a tool that got that far would fail another way).
TEST(ToolOutputs, AnUnwritableOutputGivesStatus2BeforeAnythingIsDrawn) {
  Folder folder;
  const std::string locked = folder.path + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);  // past the umask
  // Permissions do not hold for root: there the folder is a read-only file
  // system, or where nothing can be mounted, the tools run as nobody.
  std::string reason = "Permission denied";
  std::vector<std::string> as_user;
  bool mounted = false;
  if (geteuid() == 0) {
    mounted = mount("tmpfs", locked.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    if (mounted) {
      reason = "Read-only file system";
    } else {
      as_user = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
      ASSERT_EQ(chmod(folder.path.c_str(), 0777), 0);  // nobody writes beside it
    }
  }
  struct Case {
    std::vector<std::string> argv;
    std::string named;  // the output the message names
  };
  const Case cases[] = {
      {{kWav, locked + "/song.wav"}, locked + "/song.wav"},
      {{kWav, folder.path + "/song.wav", "--envelopes", locked + "/env.raw"}, locked + "/env.raw"},
      {{kArtview, locked}, locked},
      {{kArtview, locked + "/pictures"}, locked + "/pictures"},
      {{kCapture, "--out", locked + "/show.mkv"}, locked + "/show.mkv"},
      {{kCapture, "--frames", locked}, locked},
      {{kCapture, "--frames", locked + "/frames"}, locked + "/frames"},
  };
  for (const Case& c : cases) {
    const std::string tool = tool_name(c.argv);
    ProcessResult r = run_process(with(as_user, c.argv), {"DISPLAY"}, 120000);
    EXPECT_EQ(r.status, 2) << tool << ": " << r.err;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_EQ(r.err.rfind(tool + ": cannot write " + c.named, 0), 0u) << r.err;
    const std::string ending = ": " + reason + "\n";
    EXPECT_TRUE(r.err.size() > ending.size() && r.err.substr(r.err.size() - ending.size()) == ending) << r.err;
    EXPECT_EQ(r.err.find("rendering"), std::string::npos) << "rendered first: " << r.err;
  }
  EXPECT_EQ(list_dir(locked), std::vector<std::string>{});
  EXPECT_EQ(list_dir(folder.path), std::vector<std::string>{"locked"});
  if (mounted) umount(locked.c_str());
}

// Any name the file system takes: a temporary beside an output must not
// need a longer one.
TEST(ToolOutputs, NamesOfTheFileSystemsLongestLengthWork) {
  Folder folder;
  const long longest = pathconf(folder.path.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 8);
  auto name_of_length = [](long length, const std::string& extension) {
    return std::string(static_cast<size_t>(length) - extension.size(), 'n') + extension;
  };
  std::vector<std::vector<std::string>> runs = {
      {kWav, folder.path + "/" + name_of_length(longest, ".wav")},
      {kWav, folder.path + "/" + name_of_length(longest - 10, ".flac")},
  };
  if (have_display()) {
    runs.push_back(with({kCapture, "--out", folder.path + "/" + name_of_length(longest, ".mkv")}, kShortRange));
    runs.push_back({kArtview, folder.path + "/" + name_of_length(longest, "")});
  }
  for (const std::vector<std::string>& argv : runs) {
    const std::string& named = argv[argv[0] == kCapture ? 2 : 1];
    ProcessResult r = run_process(argv, {}, 300000);
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st;
    EXPECT_EQ(stat(named.c_str(), &st), 0) << tool_name(argv) << " wrote nothing";
    EXPECT_GT(st.st_size, 0);
  }
  EXPECT_EQ(temporaries(folder.path), std::vector<std::string>{});
}

}  // namespace
