// What the launcher's tests look at: whether a child was reaped, how long something took, and
// when a child has got as far as a file it writes says.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace zorvan::testing {

// The process is no longer this process's child to wait for: it was reaped.
inline bool reaped(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 &&
         errno == ECHILD;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waits, however long it takes, until `file` exists: a child writes it once it is ready. A child
// that never gets there leaves the test to the test runner's time-out, never to luck.
inline void awaitFile(const std::filesystem::path& file) {
  while (!std::filesystem::exists(file)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace zorvan::testing
