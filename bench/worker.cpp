// Cost of one zorvan-core run answering a request with empty sources (every task), as a ratio to
// starting /bin/true the same number of times: what the worker adds over bare process start.
// Usage: bench-worker [runs]   (default 100)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Starts the program with `input` on standard input and its output discarded; waits for it.
bool runOnce(const std::string& program, const std::string& input) {
  int in[2];
  if (pipe(in) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (rc == 0 && !input.empty()) {
    if (write(in[1], input.data(), input.size()) < 0) perror("write");
  }
  close(in[1]);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double secondsFor(int runs, const std::string& program, const std::string& input) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    if (!runOnce(program, input)) {
      std::fprintf(stderr, "%s failed\n", program.c_str());
      std::exit(1);
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
  const std::string core = ZORVAN_CORE_BINARY;
  const std::string all = R"({"jsonrpc":"2.0","id":1,"method":"scan","params":{"sources":[]}})";
  const std::string none =
      R"({"jsonrpc":"2.0","id":1,"method":"scan","params":{"sources":["none"]}})";

  secondsFor(3, core, all);  // warm the page cache
  const double baseline = secondsFor(runs, "/bin/true", "");
  const double empty = secondsFor(runs, core, all);
  const double nothing = secondsFor(runs, core, none);

  std::printf("runs                           %d\n", runs);
  std::printf("/bin/true                      %.3f ms/run\n", baseline * 1000 / runs);
  std::printf("zorvan-core, empty sources     %.3f ms/run\n", empty * 1000 / runs);
  std::printf("zorvan-core, no task selected  %.3f ms/run\n", nothing * 1000 / runs);
  std::printf("worker ratio %.2f\n", empty / baseline);
  return 0;
}
