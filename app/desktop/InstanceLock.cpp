/*
 * Keeps a user to one instance through a per-user folder. acquire() takes an exclusive
 * non-blocking flock on a private lock file there. The holder opens a listening Unix socket beside
 * it with ReopenListener::listen(). A later launch that finds the lock held calls sendReopen() to
 * ask the holder to reopen. acceptReopen() takes one pending connection, checks that the peer has
 * the same effective user and reads the reopen word before a deadline. Holding the lock is what
 * lets listen() delete a leftover socket file before binding.
 */
#include "app/desktop/InstanceLock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "base/Errno.h"
#include "base/Files.h"
#include "base/PollTimeout.h"

namespace zorvan::desktop {
namespace {

base::Result<sockaddr_un, std::error_code> socketAddress(const std::filesystem::path& folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / kInstanceSocketName).string();
  // A path that does not fit would be cut short and name another file.
  if (path.size() >= sizeof(address.sun_path)) return base::failure(base::errorOf(ENAMETOOLONG));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

base::UniqueFd localSocket(int extraFlags) {
  return base::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | extraFlags, 0));
}

}  // namespace

std::filesystem::path instanceFolder(const char* runtimeFolder,
                                     const std::filesystem::path& dataFolder) {
  // Only an absolute runtime folder is used; a null, empty or relative value falls back to the
  // data folder. For example "/run/user/1000" gives "/run/user/1000/zorvan".
  if (runtimeFolder != nullptr && runtimeFolder[0] == '/') {
    return std::filesystem::path(runtimeFolder) / "zorvan";
  }
  return dataFolder;
}

InstanceLock InstanceLock::acquire(const std::filesystem::path& folder) {
  InstanceLock lock;
  // The folder is made with mode 0700 and then opened as owned; a failure at any step returns with
  // the error recorded and no descriptor.
  if (const std::error_code made = base::makeFolders(folder, 0700)) {
    lock.m_error = made;
    return lock;
  }
  auto opened = base::openOwnedFolder(folder);
  if (!opened) {
    lock.m_error = opened.error();
    return lock;
  }
  auto file = base::openPrivateFile(kInstanceLockName, O_RDWR, opened->get());
  if (!file) {
    lock.m_error = file.error();
    return lock;
  }
  int locked = 0;
  // Retried on EINTR; with LOCK_NB, a lock held by another process fails at once with EWOULDBLOCK
  // instead of waiting.
  do {
    locked = ::flock(file->fd.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    lock.m_error = base::lastError();
    // EWOULDBLOCK tells another live instance apart from a real flock failure.
    lock.m_state = errno == EWOULDBLOCK ? State::heldElsewhere : State::failed;
    return lock;
  }
  // The descriptor moves into the lock, so the flock lasts exactly as long as the InstanceLock
  // keeps it open.
  lock.m_fd = std::move(file->fd);
  lock.m_state = State::held;
  return lock;
}

base::Result<ReopenListener, std::error_code> ReopenListener::listen(
    const std::filesystem::path& folder) {
  auto address = socketAddress(folder);
  if (!address) return base::failure(address.error());
  ReopenListener listener;
  // Non-blocking, so acceptReopen() on the main thread returns false at once when no connection is
  // pending.
  listener.m_fd = localSocket(SOCK_NONBLOCK);
  if (!listener.m_fd) return base::failure(base::lastError());
  // Left by a holder that crashed; the lock says nobody listens on it now.
  ::unlink(address->sun_path);
  if (::bind(listener.m_fd.get(), reinterpret_cast<const sockaddr*>(&*address),
             sizeof(sockaddr_un)) != 0 ||
      ::listen(listener.m_fd.get(), 4) != 0) {
    return base::failure(base::lastError());
  }
  return listener;
}

bool ReopenListener::acceptReopen() const {
  // The accepted socket is non-blocking too, so reads wait only through poll under the deadline.
  const base::UniqueFd peer(::accept4(m_fd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!peer) return false;
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  // A peer of another effective user is closed unread.
  if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      credentials.uid != ::geteuid()) {
    return false;
  }
  // The main thread waits here, so the wait is short and the message small.
  const auto deadline = std::chrono::steady_clock::now() + kReadLimit;
  std::string message;
  char buffer[kMaxMessageBytes + 1];
  // The loop ends on an exact match, the peer closing, the deadline, or more than kMaxMessageBytes
  // bytes. The buffer holds one extra byte, so an overlong message ends the loop.
  while (message.size() <= kMaxMessageBytes) {
    pollfd wait{peer.get(), POLLIN, 0};
    const int ready = ::poll(&wait, 1, base::pollTimeout(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t got = ::read(peer.get(), buffer, sizeof(buffer));
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    message.append(buffer, static_cast<std::size_t>(got));
    // Stops at an exact match without waiting for the peer to close; a message with extra bytes
    // after the word never matches.
    if (message == kReopenWord) break;
  }
  return message == kReopenWord;
}

// Retries the connect every 50 ms until the patience runs out, so a holder whose socket is not
// bound yet can still be reached; a failed socket() gives up at once.
bool sendReopen(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
  auto address = socketAddress(folder);
  if (!address) return false;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (true) {
    const base::UniqueFd connection = localSocket(0);
    if (!connection) return false;
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address),
                  sizeof(sockaddr_un)) == 0) {
      // Success means writeAll reported no error; the connection is closed on return.
      return !base::writeAll(connection.get(), kReopenWord);
    }
    // The deadline is checked only after a failed connect, so at least one attempt is always made.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace zorvan::desktop
