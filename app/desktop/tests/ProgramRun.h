// Starts the application folder of this build the way a user or a script starts it: no display,
// HOME and TMPDIR fresh folders, standard output a file, a pipe, closed or full.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/testing/ProcessChecks.h"
#include "base/testing/TempFolder.h"

namespace zorvan::desktop::testing {

namespace fs = std::filesystem;
using zorvan::testing::readFile;
using zorvan::testing::TempFolder;

enum class Output { file, closed, full, pipe };

struct Ended {
  bool exited = false;
  int status = -1;  // the exit status, or the signal when not `exited`
  std::string output;
  std::string errors;
};

// One start of the program with a fresh HOME and TMPDIR (unless the caller points TMPDIR
// elsewhere) and an environment with no display.
class ProgramRun {
 public:
  ProgramRun(fs::path program, std::vector<std::string> arguments, Output output = Output::file)
      : m_program(std::move(program)), m_arguments(std::move(arguments)), m_output(output) {
    fs::create_directory(m_tmp);
    m_environment = {"HOME=" + m_home.path().string(), "TMPDIR=" + m_tmp.string(), "LANG=C"};
  }
  ~ProgramRun() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_pipe >= 0) ::close(m_pipe);
  }

  const fs::path& home() const { return m_home.path(); }
  const fs::path& tmp() const { return m_tmp; }
  fs::path logFile() const { return home() / "Library/Logs/zorvan/events.log"; }
  void setTmpdir(const fs::path& tmp) { m_environment[1] = "TMPDIR=" + tmp.string(); }
  void addEnvironment(std::string entry) { m_environment.push_back(std::move(entry)); }
  pid_t pid() const { return m_pid; }
  int pipe() const { return m_pipe; }
  void closePipe() {
    ::close(m_pipe);
    m_pipe = -1;
  }

  void start() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = (m_files / "out").string();
    const std::string err = (m_files / "err").string();
    int ends[2] = {-1, -1};
    switch (m_output) {
      case Output::file:
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
        break;
      case Output::closed:
        posix_spawn_file_actions_addclose(&actions, 1);
        break;
      case Output::full:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        break;
      case Output::pipe:
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        break;
    }
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
    std::string programText = m_program.string();
    std::vector<char*> argv = {programText.data()};
    for (std::string& argument : m_arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : m_environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int error =
        ::posix_spawn(&m_pid, programText.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (ends[1] >= 0) ::close(ends[1]);
    m_pipe = ends[0];
    ASSERT_EQ(error, 0) << std::strerror(error);
  }

  // Waits for the end, however long a busy machine takes: the test runner's time-out is what ends
  // a program that never ends.
  Ended wait() {
    Ended ended;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    ended.exited = WIFEXITED(status);
    ended.status = ended.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    if (m_output == Output::file) ended.output = readFile(m_files / "out");
    ended.errors = readFile(m_files / "err");
    return ended;
  }

  Ended run() {
    start();
    return wait();
  }

 private:
  fs::path m_program;
  std::vector<std::string> m_arguments;
  Output m_output;
  TempFolder m_home;
  TempFolder m_files;
  fs::path m_tmp = m_files / "tmp";
  std::vector<std::string> m_environment;
  pid_t m_pid = -1;
  int m_pipe = -1;
};

inline const fs::path kAppFolder = ZORVAN_APP_FOLDER;

inline fs::path executableOf(const fs::path& app) { return app / "Contents/MacOS/Zorvan"; }

}  // namespace zorvan::desktop::testing
