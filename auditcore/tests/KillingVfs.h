// For crash tests in a forked child: makes the default SQLite VFS one that counts the writes and
// syncs of every file it opens and ends the process with SIGKILL at the n-th, so the same call
// on the same file is cut at the same point on every run, whatever the machine's load.
//
// installKillingVfs(n) (n = 0: never kill) must come before the connection is opened;
// killingVfsSteps() is how many writes and syncs have passed so far. The state is the child's
// process-wide: SQLite's file methods carry no context of their own.
#pragma once

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>

namespace zorvan::auditcore::testing {

namespace killing {

struct State {
  sqlite3_vfs* real = nullptr;
  sqlite3_vfs vfs{};
  const sqlite3_io_methods* original = nullptr;
  sqlite3_io_methods counting{};
  std::int64_t steps = 0;
  std::int64_t killAt = 0;
};

inline State& state() {
  static State s;
  return s;
}

inline void step() {
  State& s = state();
  if (++s.steps == s.killAt) ::kill(::getpid(), SIGKILL);
}

inline int countedWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  step();
  return state().original->xWrite(file, data, amount, offset);
}

inline int countedSync(sqlite3_file* file, int flags) {
  step();
  return state().original->xSync(file, flags);
}

// The real VFS opens the file in place; only its write and sync go through the count. Every file
// of the unix VFS that can be written shares one method table.
inline int openCounted(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags,
                       int* outFlags) {
  State& s = state();
  const int rc = s.real->xOpen(s.real, name, file, flags, outFlags);
  if (file->pMethods == nullptr) return rc;
  if (s.original == nullptr) {
    s.original = file->pMethods;
    s.counting = *s.original;
    s.counting.xWrite = countedWrite;
    s.counting.xSync = countedSync;
  }
  if (file->pMethods == s.original) file->pMethods = &s.counting;
  return rc;
}

}  // namespace killing

inline void installKillingVfs(std::int64_t killAt) {
  killing::State& s = killing::state();
  s.real = sqlite3_vfs_find(nullptr);
  s.vfs = *s.real;
  s.vfs.zName = "killing";
  s.vfs.xOpen = killing::openCounted;
  s.killAt = killAt;
  sqlite3_vfs_register(&s.vfs, 1);
}

inline std::int64_t killingVfsSteps() { return killing::state().steps; }

}  // namespace zorvan::auditcore::testing
