// What video makers ask of a capture: fractional frame rates with exact
// audio, a lossless video equal to the PNG frames, chapters at the scenes,
// and an overlapped pipeline that changes nothing in the frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "capture_run.h"
#include "png_read.h"
#include "process.h"

namespace {

// One range captured twice, as PNG frames in DIR/frames and as the video
// VIDEO_ARGS name, and that video decoded to RGB.
void frames_and_video(const std::string& dir, std::vector<std::string> video_args,
                      const std::vector<std::string>& range, std::string& video) {
  std::vector<std::string> frames_args = {"--frames", dir + "/frames"};
  frames_args.insert(frames_args.end(), range.begin(), range.end());
  video_args.insert(video_args.end(), range.begin(), range.end());
  ASSERT_EQ(capture(frames_args).status, 0);
  ProcessResult r = capture(video_args);
  ASSERT_EQ(r.status, 0) << r.err;
  video = decoded_rgb(video_args[1]);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

TEST(CaptureFeatures, FractionalRatesGiveTheFrameCountStreamRateAndAudioLength) {
  struct Case {
    const char* fps;
    double rate;
    const char* from;
    const char* to;
    int frames;
  };
  // 30000/1001: frames 30 to 59 (from 1 s to just before 2 s), 60000/1001:
  // 120 to 179, 50: 100 to 149.
  const Case cases[] = {{"30000/1001", 30000.0 / 1001, "1", "2", 30},
                        {"60000/1001", 60000.0 / 1001, "2", "3", 60},
                        {"50", 50.0, "2", "3", 50}};
  std::string dir = make_dir("rates");
  for (const Case& c : cases) {
    std::string video = dir + "/show.mkv";
    ProcessResult r = capture({"--out", video, "--fps", c.fps, "--from", c.from, "--to", c.to});
    ASSERT_EQ(r.status, 0) << c.fps << " " << r.err;
    // Matroska keeps the frame duration in whole nanoseconds, so what comes
    // back is the nearest fraction to that (19001/317 for 60000/1001); the
    // ISO media files keep the rate exact (see the containers' test).
    long num = 0, den = 1;
    ASSERT_EQ(sscanf(probe(video, "-select_streams v:0 -show_entries stream=r_frame_rate").c_str(), "%ld/%ld", &num,
                     &den),
              2);
    EXPECT_NEAR(static_cast<double>(num) / den, c.rate, c.rate * 1e-6) << c.fps << ": " << num << "/" << den;
    EXPECT_EQ(probe(video, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames"),
              std::to_string(c.frames))
        << c.fps;
    // Every frame's share of samples, rounded down as the clock counts them:
    // the track is the video's length to the sample.
    std::string raw = dir + "/audio.raw";
    shell_output("ffmpeg -v error -i '" + video + "' -map 0:a -f s16le -acodec pcm_s16le -y '" + raw + "'");
    const double samples = read_file(raw).size() / 4.0;
    EXPECT_LT(std::fabs(samples - c.frames / c.rate * 44100), 1.0) << c.fps << ": " << samples << " samples";
  }
  remove_dir(dir);
}

// Each container as a video site reads it back: the codecs, every frame at
// the exact rate, the soundtrack's length, the colour tags and the chapters,
// in the file and in the list beside it.
TEST(CaptureFeatures, EachContainerHoldsItsCodecsRateSoundColourAndChapters) {
  struct Case {
    const char* extension;
    const char* video;
    const char* audio;
    bool exact_rate;       // ISO media keep 1001/60000 s frames; Matroska whole milliseconds
    int audio_frame;       // samples the decoded track may run on by: one codec frame, padding the last
  };
  const Case cases[] = {{"mkv", "h264", "flac", false, 0},
                        {"mp4", "h264", "aac", true, 1024},
                        {"mov", "h264", "aac", true, 1024},
                        {"webm", "vp9", "opus", false, 1024}};
  // 60000/1001: frames 60 to 119, from 1.001 s to 1.9853 s.
  const int frames = 60;
  const int64_t samples = int64_t{120} * 44100 * 1001 / 60000 - int64_t{60} * 44100 * 1001 / 60000;
  std::string dir = make_dir("containers");
  for (const Case& c : cases) {
    const std::string video = dir + "/show." + c.extension;
    ProcessResult r = capture({"--out", video, "--fps", "60000/1001", "--from", "1", "--to", "2"});
    ASSERT_EQ(r.status, 0) << c.extension << " " << r.err;
    EXPECT_EQ(probe(video, "-select_streams v:0 -show_entries stream=codec_name,width,height"),
              std::string(c.video) + "\n1024\n768")
        << c.extension;
    EXPECT_EQ(probe(video, "-select_streams a:0 -show_entries stream=codec_name,channels"),
              std::string(c.audio) + "\n2")
        << c.extension;
    EXPECT_EQ(probe(video, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames"),
              std::to_string(frames))
        << c.extension;
    const std::string rate = probe(video, "-select_streams v:0 -show_entries stream=r_frame_rate");
    if (c.exact_rate) {
      EXPECT_EQ(rate, "60000/1001") << c.extension;
      EXPECT_EQ(probe(video, "-select_streams v:0 -show_entries stream=avg_frame_rate"), "60000/1001")
          << c.extension;
    } else {
      // Matroska's frame duration is whole nanoseconds, and ffprobe gives
      // the nearest fraction of terms up to 30,000 (19001/317).
      long num = 0, den = 1;
      ASSERT_EQ(sscanf(rate.c_str(), "%ld/%ld", &num, &den), 2) << rate;
      EXPECT_NEAR(static_cast<double>(num) / den, 60000.0 / 1001, 1e-5) << c.extension << ": " << rate;
    }
    EXPECT_EQ(probe(video, "-select_streams v:0 -show_entries "
                           "stream=pix_fmt,color_range,color_space,color_transfer,color_primaries"),
              "yuv420p\ntv\nbt709\nbt709\nbt709")
        << c.extension;
    // The soundtrack as a player decodes it, at the song's rate.
    const std::string raw = dir + "/audio.raw";
    shell_output("ffmpeg -v error -i '" + video + "' -map 0:a -f s16le -ar 44100 -ac 2 -y '" + raw + "'");
    const int64_t decoded = static_cast<int64_t>(read_file(raw).size() / 4);
    unlink(raw.c_str());
    EXPECT_GE(decoded, samples - 1) << c.extension;
    EXPECT_LE(decoded, samples + c.audio_frame) << c.extension;
    // The whole range lies in the intro: one chapter, in the file and beside it.
    EXPECT_EQ(lines(probe(video, "-show_chapters -show_entries chapter=start_time:chapter_tags=title")),
              (std::vector<std::string>{"0.000000", "Intro"}))
        << c.extension;
    EXPECT_EQ(read_file(dir + "/show.chapters.txt"), "0:00:00.000 Intro\n") << c.extension;
    unlink((dir + "/show.chapters.txt").c_str());
  }
  // Front to back: an MP4 has its index first, to play while it loads.
  const std::string head = read_file(dir + "/show.mp4").substr(0, 64);
  EXPECT_LT(head.find("moov"), head.find("mdat") == std::string::npos ? head.size() : head.find("mdat")) << "index last";
  remove_dir(dir);
}

// Video sites take HD video to be BT.709: decoded as its tags say, each
// frame is the PNG frame within 40 dB (45 dB here, on the title card's
// reds; read with the other matrix, as a player that took the colours for
// BT.601 would, under 40).
TEST(CaptureFeatures, VideoDecodedAsTaggedIsThePngFrameWithin40Decibels) {
  std::string dir = make_dir("colour");
  std::string video;
  ASSERT_NO_FATAL_FAILURE(frames_and_video(dir, {"--out", dir + "/show.mp4"},
                                           {"--fps", "5", "--from", "60", "--to", "60.6"}, video));
  const size_t frame_bytes = 1024 * 768 * 3;
  ASSERT_EQ(video.size(), 3 * frame_bytes);
  for (int k = 0; k < 3; ++k) {
    char name[32];
    snprintf(name, sizeof name, "/frame-%06d.png", 300 + k);
    RgbImage png;
    ASSERT_TRUE(read_png(dir + "/frames" + name, png)) << name;
    ASSERT_EQ(png.rgb.size(), frame_bytes);
    double squares = 0;
    for (size_t i = 0; i < frame_bytes; ++i) {
      const double d = static_cast<double>(png.rgb[i]) - static_cast<uint8_t>(video[k * frame_bytes + i]);
      squares += d * d;
    }
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / frame_bytes));
    EXPECT_GE(psnr, 40.0) << name;
  }
  remove_dir(dir);
}

TEST(CaptureFeatures, LosslessVideoDecodesToThePngFramesByteForByte) {
  std::string dir = make_dir("lossless");
  std::string video;
  ASSERT_NO_FATAL_FAILURE(frames_and_video(dir, {"--out", dir + "/show.mkv", "--lossless"},
                                           {"--fps", "10", "--from", "17.5", "--to", "18.5"}, video));
  EXPECT_EQ(probe(dir + "/show.mkv", "-select_streams v:0 -show_entries "
                                     "stream=codec_name,color_range,color_space,color_transfer,color_primaries"),
            "ffv1\npc\ngbr\niec61966-2-1\nbt709");

  const size_t frame_bytes = 1024 * 768 * 3;
  ASSERT_EQ(video.size(), 10 * frame_bytes);
  for (int k = 0; k < 10; ++k) {
    char name[32];
    snprintf(name, sizeof name, "/frame-%06d.png", 175 + k);
    RgbImage png;
    ASSERT_TRUE(read_png(dir + "/frames" + name, png)) << name;
    ASSERT_EQ(png.rgb.size(), frame_bytes) << name;
    EXPECT_EQ(memcmp(png.rgb.data(), video.data() + k * frame_bytes, frame_bytes), 0) << name << " differs";
  }
  remove_dir(dir);
}

TEST(CaptureFeatures, ChaptersNameEachSceneAtItsFirstFrameWithinTheRange) {
  // At ten frames a second the range starts at frame 170 in the intro; the
  // first frame whose music time reaches the first tree's 18.0005145 is 182
  // (4410 samples a frame), 1.2 s into the video.
  std::string dir = make_dir("chapters");
  const std::vector<std::string> range = {"--fps", "10", "--from", "17", "--to", "19"};
  std::vector<std::string> video_args = {"--out", dir + "/show.mkv"}, frames_args = {"--frames", dir + "/frames"};
  video_args.insert(video_args.end(), range.begin(), range.end());
  frames_args.insert(frames_args.end(), range.begin(), range.end());
  ASSERT_EQ(capture(video_args).status, 0);
  ASSERT_EQ(capture(frames_args).status, 0);

  EXPECT_EQ(lines(probe(dir + "/show.mkv", "-show_chapters -show_entries chapter=start_time,end_time:chapter_tags=title")),
            (std::vector<std::string>{"0.000000", "1.200000", "Intro", "1.200000", "2.000000", "First tree"}));
  EXPECT_EQ(read_file(dir + "/frames/chapters.txt"), "0:00:00.000 Intro\n0:00:01.200 First tree\n");
  // The same list beside the video, or where --chapters says.
  EXPECT_EQ(read_file(dir + "/show.chapters.txt"), read_file(dir + "/frames/chapters.txt"));
  std::vector<std::string> named_args = {"--out", dir + "/named.mp4", "--chapters", dir + "/list.txt"};
  named_args.insert(named_args.end(), range.begin(), range.end());
  ASSERT_EQ(capture(named_args).status, 0);
  EXPECT_EQ(read_file(dir + "/list.txt"), read_file(dir + "/frames/chapters.txt"));
  EXPECT_EQ(lines(probe(dir + "/named.mp4", "-show_chapters -show_entries chapter=start_time:chapter_tags=title")),
            (std::vector<std::string>{"0.000000", "Intro", "1.200000", "First tree"}));
  for (const std::string& name : list_dir(dir)) EXPECT_NE(name, "named.chapters.txt");

  // A range that starts inside a later scene opens with that scene's chapter.
  ASSERT_EQ(capture({"--frames", dir + "/late", "--fps", "10", "--from", "60", "--to", "60.5"}).status, 0);
  EXPECT_EQ(read_file(dir + "/late/chapters.txt"), "0:00:00.000 Title\n");
  remove_dir(dir);
}

TEST(CaptureFeatures, OverlappedPipelineGivesTheFramesOfTheSerialOne) {
  std::string dir = make_dir("overlap");
  const std::vector<std::string> range = {"--fps", "12", "--from", "17.5", "--to", "18.5"};
  std::vector<std::string> overlapped = {"--frames", dir + "/overlapped"}, serial = {"--frames", dir + "/serial",
                                                                                      "--serial"};
  overlapped.insert(overlapped.end(), range.begin(), range.end());
  serial.insert(serial.end(), range.begin(), range.end());
  ASSERT_EQ(capture(overlapped).status, 0);
  ASSERT_EQ(capture(serial).status, 0);
  std::vector<std::string> names = list_dir(dir + "/overlapped");
  ASSERT_EQ(names, list_dir(dir + "/serial"));
  ASSERT_EQ(names.size(), 14u);  // the chapters, frames 210 to 221, the soundtrack
  const std::string hashes = "cd '" + dir + "/%s' && sha256sum frame-*.png";
  char overlapped_cmd[1024], serial_cmd[1024];
  snprintf(overlapped_cmd, sizeof overlapped_cmd, hashes.c_str(), "overlapped");
  snprintf(serial_cmd, sizeof serial_cmd, hashes.c_str(), "serial");
  std::string a = shell_output(overlapped_cmd), b = shell_output(serial_cmd);
  EXPECT_EQ(lines(a).size(), 12u);
  EXPECT_EQ(a, b);
  remove_dir(dir);
}

}  // namespace
