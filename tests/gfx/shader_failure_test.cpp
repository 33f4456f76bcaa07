// The two fatal shader paths, each in a process of its own: a program that
// does not link, and a driver without the ARB shader extensions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "process.h"

namespace {

bool have_display() { return getenv("DISPLAY") != nullptr; }

TEST(ShaderFailure, BrokenSourceLogsTheCompileErrorThenFailsTheLink) {
  if (!have_display()) GTEST_SKIP() << "no X display";
  ProcessResult r = run_process({BROKEN_SHADER_BINARY}, {}, 60000);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 255);  // exit(-1)
  EXPECT_EQ(r.out, "Shader could not be linked!\n");
  // The compiler's log, naming the fault, with one newline of our own.
  EXPECT_NE(r.err.find("undeclared"), std::string::npos) << r.err;
  ASSERT_GE(r.err.size(), 2u);
  EXPECT_EQ(r.err.back(), '\n');
}

TEST(ShaderFailure, MissingFragmentShaderExtensionStopsAfterAudioOpens) {
  if (!have_display()) GTEST_SKIP() << "no X display";
  std::string audio = temp_path("shaderless-audio");
  auto begin = std::chrono::steady_clock::now();
  ProcessResult r = run_process({VELQUANTA_BINARY_DIR "/velquanta", "-w"},
                                {"MESA_EXTENSION_OVERRIDE=-GL_ARB_fragment_shader", "SDL_AUDIODRIVER=disk",
                                 "SDL_DISKAUDIOFILE=" + audio, "SDL_DISKAUDIODELAY=20"},
                                120000);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "You don't have shader support :(. Pissah\xc3\xa4t\xc3\xa4. Quit.\n");
  // After the fixed five-second wait and with the audio device open.
  EXPECT_GE(seconds, 5.0);
  struct stat info;
  EXPECT_EQ(stat(audio.c_str(), &info), 0) << "the audio device was never opened";
  remove(audio.c_str());
}

// The windowed demo on a driver with one extension taken out.
ProcessResult run_demo_without(const std::string& extension) {
  std::string audio = temp_path("shaderless-audio");
  ProcessResult r = run_process({VELQUANTA_BINARY_DIR "/velquanta", "-w"},
                                {"MESA_EXTENSION_OVERRIDE=-" + extension, "SDL_AUDIODRIVER=disk",
                                 "SDL_DISKAUDIOFILE=" + audio, "SDL_DISKAUDIODELAY=20"},
                                120000);
  remove(audio.c_str());
  return r;
}

const char* const kNoShaderSupport = "You don't have shader support :(. Pissah\xc3\xa4t\xc3\xa4. Quit.\n";

TEST(ShaderFailure, MissingVertexShaderExtensionStopsToo) {
  if (!have_display()) GTEST_SKIP() << "no X display";
  ProcessResult r = run_demo_without("GL_ARB_vertex_shader");
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kNoShaderSupport);
}

// Both shader extensions offered, but not the shader-object interface the
// program is built through: the same message and status, not a crash.
TEST(ShaderFailure, MissingShaderObjectsStopsToo) {
  if (!have_display()) GTEST_SKIP() << "no X display";
  ProcessResult r = run_demo_without("GL_ARB_shader_objects");
  ASSERT_TRUE(r.exited) << "ended by a signal: " << r.err;
  EXPECT_EQ(r.status, 1);
  // Mesa warns on standard output that the extension cannot be disabled,
  // and leaves it out of the list all the same: the message comes last.
  const std::string message = kNoShaderSupport;
  ASSERT_GE(r.out.size(), message.size()) << r.out;
  EXPECT_EQ(r.out.find(message), r.out.size() - message.size()) << r.out;
}

}  // namespace
