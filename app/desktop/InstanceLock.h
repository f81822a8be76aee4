// One running application per user. The first launch takes an exclusive flock on
// "instance.lock" and listens on the local socket "instance.socket" beside it; a later launch finds
// the lock taken, asks the running one to reopen (to show its settings window) and ends. The lock
// is decided before any window or event log exists, so a refused launch leaves no trace. The
// lock goes with the process (the kernel drops it however the process ends), so a crash leaves
// nothing stale behind; the socket file left by a crashed holder is replaced by the next holder.
//
// The folder is $XDG_RUNTIME_DIR/zorvan when that variable names an absolute path, else the data
// folder; it is made 0700 and must be a folder of this user (not a link). Only a peer of the same
// user (SO_PEERCRED) is heard, and it is read for one fixed word with a size cap and a time limit,
// so another program cannot stall or flood the holder. Main thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/Result.h"
#include "base/UniqueFd.h"

namespace zorvan::desktop {

inline constexpr const char* kInstanceLockName = "instance.lock";
inline constexpr const char* kInstanceSocketName = "instance.socket";
inline constexpr std::string_view kReopenWord = "reopen";

// `runtimeFolder` is the value of XDG_RUNTIME_DIR (may be null).
std::filesystem::path instanceFolder(const char* runtimeFolder,
                                     const std::filesystem::path& dataFolder);

class InstanceLock {
 public:
  enum class State {
    held,           // this process is the one instance
    heldElsewhere,  // another process of this user holds it
    failed,         // the folder or the file could not be made or opened (see error())
  };

  static InstanceLock acquire(const std::filesystem::path& folder);

  State state() const { return m_state; }
  std::error_code error() const { return m_error; }

 private:
  State m_state = State::failed;
  std::error_code m_error;
  base::UniqueFd m_fd;
};

// The holder's side. Create it only while holding the lock: it replaces whatever socket file is
// there. The listening descriptor is non-blocking; watch fd() for readability.
class ReopenListener {
 public:
  static constexpr std::size_t kMaxMessageBytes = 16;
  static constexpr std::chrono::milliseconds kReadLimit{250};

  static base::Result<ReopenListener, std::error_code> listen(const std::filesystem::path& folder);

  int fd() const { return m_fd.get(); }
  // Accepts one waiting connection (none waiting: false at once). True when it came from this
  // user and said exactly kReopenWord before closing or within kReadLimit.
  bool acceptReopen() const;

 private:
  base::UniqueFd m_fd;
};

// The newcomer's side: connects to the holder's socket and sends kReopenWord. The holder may not
// listen yet when it has only just taken the lock, so connecting is retried for `patience`.
// False when no holder could be reached.
bool sendReopen(const std::filesystem::path& folder, std::chrono::milliseconds patience);

}  // namespace zorvan::desktop
