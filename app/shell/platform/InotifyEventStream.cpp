/*
 * Implements the file-event stream over one inotify descriptor. Each root is split into folder
 * names, and an ancestor watch on every folder on the way waits for the next name. Once the root
 * exists as a folder, its whole tree is watched. readEvents() turns kernel records into reported
 * paths, grows or prunes trees as folders come and go, and re-attaches a root whose chain or own
 * folder changed. report() gathers paths into one deduplicated batch, which flush() hands to the
 * callback `latency` after the first report. Watches are keyed by wd, counted by ancestor uses and
 * owned by at most one tree.
 */
#include "app/shell/platform/InotifyEventStream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "app/shell/runtime/MainThread.h"

namespace zorvan::shell {

namespace {

// Name changes only: enough to see the way down to a root change.
constexpr std::uint32_t kAncestorMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_MASK_ADD;
// Everything that changes a file's content, name or attributes. IN_MODIFY is needed beside
// IN_CLOSE_WRITE: a database keeps its write-ahead log open while writing it.
constexpr std::uint32_t kTreeMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF |
                                    IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_MASK_ADD;
// These are the events that change a folder's list of names; only they can make a waited-for name
// appear or vanish.
constexpr std::uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// After a read, the descriptor rests this long: a storm is then read in a few large reads rather
// than in a wake-up per handful of events, while the kernel's queue (16,384 events by default)
// still has room for far faster storms than files can be written.
constexpr std::chrono::milliseconds kReadPause{10};

// Splits on '/' and drops empty pieces: "/home/u//cfg/" gives home, u, cfg, and "/" gives no parts
// at all.
std::vector<std::string> pathParts(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// followLink chooses stat over lstat, so a link to a folder counts as a folder only when links are
// followed.
bool isFolder(const std::string& disk, bool followLink) {
  struct stat info {};
  const int rc = followLink ? ::stat(disk.c_str(), &info) : ::lstat(disk.c_str(), &info);
  return rc == 0 && S_ISDIR(info.st_mode);
}

// The entries of a folder, each with whether it is a folder itself (never through a link).
// False when the folder cannot be read.
bool listFolder(const std::string& disk, std::vector<std::pair<std::string, bool>>& entries) {
  // O_NOFOLLOW stops a link standing where the folder should be from being listed through.
  const int fd = ::open(disk.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool folder = entry->d_type == DT_DIR;
    // Some file systems leave d_type unknown. The type is then read without following a link, so
    // only real folders count, as with DT_DIR.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      folder = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISDIR(info.st_mode);
    }
    entries.emplace_back(name, folder);
  }
  ::closedir(dir);
  return true;
}

}  // namespace

std::unique_ptr<InotifyEventStream> InotifyEventStream::open(Scheduler& scheduler,
                                                             InotifyOptions options,
                                                             const std::vector<std::string>& roots,
                                                             Callback callback) {
  // The descriptor is non-blocking so readEvents() can read until EAGAIN without stalling the
  // event loop.
  base::UniqueFd fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!fd.valid()) return nullptr;
  return std::unique_ptr<InotifyEventStream>(new InotifyEventStream(
      scheduler, std::move(options), std::move(fd), roots, std::move(callback)));
}

InotifyEventStream::InotifyEventStream(Scheduler& scheduler, InotifyOptions options,
                                       base::UniqueFd fd, const std::vector<std::string>& roots,
                                       Callback callback)
    : m_scheduler(scheduler),
      m_options(std::move(options)),
      m_fd(std::move(fd)),
      m_callback(std::move(callback)) {
  // A root starts with no chain and no tree watch (wd -1); nothing is watched before start().
  for (const std::string& root : roots) m_roots.push_back(Root{root, pathParts(root), {}, -1});
}

InotifyEventStream::~InotifyEventStream() {
  // The notifier goes before the descriptor it watches; closing the descriptor drops every watch.
  m_notifier.reset();
}

bool InotifyEventStream::start() {
  assertMainThread();
  // Once started, a call attaches nothing more and only answers whether any watch exists now.
  if (m_notifier) return !m_watches.empty();
  for (int root = 0; root < static_cast<int>(m_roots.size()); ++root) attach(root);
  m_notifier = std::make_unique<QSocketNotifier>(m_fd.get(), QSocketNotifier::Read);
  QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                   [this] { readEvents(); });
  return !m_watches.empty();
}

std::string InotifyEventStream::diskPath(const std::string& path) const {
  // Paths are kept without rootPrefix and get it only for system calls. With prefix "/tmp/t",
  // "/home" becomes "/tmp/t/home" and the top folder "" becomes "/tmp/t"; with no prefix the top
  // is "/".
  if (path.empty()) return m_options.rootPrefix.empty() ? "/" : m_options.rootPrefix;
  return m_options.rootPrefix + path;
}

int InotifyEventStream::addWatch(const std::string& path, std::uint32_t mask) {
  // The cap on watches fails like the kernel's own limit (ENOSPC), so callers treat both the same
  // way.
  if (m_watches.size() >= m_options.maxWatches) {
    errno = ENOSPC;
    return -1;
  }
  const int wd = ::inotify_add_watch(m_fd.get(), diskPath(path).c_str(), mask);
  // inotify returns the same wd when a folder is watched twice, and IN_MASK_ADD merges the masks.
  // An existing record therefore keeps its tree and ancestor counts.
  if (wd >= 0) m_watches.try_emplace(wd, Watch{path, -1, 0});
  return wd;
}

void InotifyEventStream::release(int wd) {
  const auto found = m_watches.find(wd);
  // A watch is removed only when no tree owns it and no chain uses it, since one folder may be an
  // ancestor of one root and inside another root's tree.
  if (found == m_watches.end() || found->second.tree >= 0 || found->second.ancestorUses > 0) {
    return;
  }
  m_watches.erase(found);
  ::inotify_rm_watch(m_fd.get(), wd);
}

void InotifyEventStream::detach(int root) {
  Root& r = m_roots[static_cast<std::size_t>(root)];
  // Each chain entry took one ancestor use in attach(). Giving them back lets release() remove
  // folders that no other root is waiting in.
  for (const auto& [wd, name] : r.chain) {
    const auto found = m_watches.find(wd);
    if (found == m_watches.end()) continue;
    --found->second.ancestorUses;
    release(wd);
  }
  r.chain.clear();
  r.wd = -1;
  std::vector<int> tree;
  for (auto& [wd, watch] : m_watches) {
    if (watch.tree == root) tree.push_back(wd);
  }
  for (int wd : tree) {
    m_watches[wd].tree = -1;
    release(wd);
  }
}

void InotifyEventStream::attach(int root) {
  detach(root);
  Root& r = m_roots[static_cast<std::size_t>(root)];
  std::string at;  // the top folder
  // For root "/home/u/cfg", "/" is watched waiting for home, "/home" for u, and "/home/u" for cfg.
  // Each folder that exists moves the walk one step down.
  for (std::size_t k = 0; k < r.parts.size(); ++k) {
    const int wd = addWatch(at, kAncestorMask);
    if (wd < 0) {
      // Without this folder the root's coming and going cannot be seen.
      report(r.path, FileEvent::kMustScanSubdirectories);
      return;
    }
    ++m_watches[wd].ancestorUses;
    r.chain.emplace_back(wd, r.parts[k]);
    const std::string next = at + "/" + r.parts[k];
    const bool last = k + 1 == r.parts.size();
    // Links are followed on the way down but not for the root itself. When a step is missing the
    // walk stops; the ancestor watch just added sees the name appear, and readEvents() then
    // re-attaches the root.
    if (!isFolder(diskPath(next), !last)) return;  // awaited here
    if (last) {
      // reportEntries is false because the root's existing contents are not events.
      watchTree(root, next, false);
      return;
    }
    at = next;
  }
}

// Walks the folders depth-first with an explicit stack. With reportEntries set, each entry found
// is reported, which covers files made in a new folder before its watch existed.
void InotifyEventStream::watchTree(int root, const std::string& top, bool reportEntries) {
  std::vector<std::string> folders{top};
  std::vector<std::pair<std::string, bool>> entries;
  while (!folders.empty()) {
    const std::string folder = std::move(folders.back());
    folders.pop_back();
    const int wd = addWatch(folder, kTreeMask);
    if (wd < 0) {
      // Gone again, or replaced by something that is not a folder: its parent reports that.
      if (errno != ENOENT && errno != ENOTDIR) {
        report(folder, FileEvent::kMustScanSubdirectories);
      }
      continue;
    }
    Watch& watch = m_watches[wd];
    // A folder already owned by a tree keeps that owner.
    if (watch.tree < 0) watch.tree = root;
    // Only the root's own folder sets the root's wd, which readEvents() uses to notice the root
    // being deleted or moved.
    if (folder == top && top == m_roots[static_cast<std::size_t>(root)].path) {
      m_roots[static_cast<std::size_t>(root)].wd = wd;
    }
    entries.clear();
    if (!listFolder(diskPath(folder), entries)) {
      report(folder, FileEvent::kMustScanSubdirectories);
      continue;
    }
    for (const auto& [name, isSubfolder] : entries) {
      const std::string child = folder + "/" + name;
      if (reportEntries) report(child, 0);
      if (isSubfolder) folders.push_back(child);
    }
  }
}

void InotifyEventStream::unwatchBelow(const std::string& path) {
  // The trailing slash keeps "/a/bc" from counting as below "/a/b".
  const std::string below = path + "/";
  std::vector<int> gone;
  for (const auto& [wd, watch] : m_watches) {
    if (watch.tree >= 0 && (watch.path == path || watch.path.starts_with(below))) {
      gone.push_back(wd);
    }
  }
  for (int wd : gone) {
    m_watches[wd].tree = -1;
    release(wd);
  }
}

void InotifyEventStream::readEvents() {
  alignas(inotify_event) char buffer[64 * 1024];
  std::set<int> reattach;
  bool resync = false;
  bool readSome = false;
  for (;;) {
    const ssize_t n = ::read(m_fd.get(), buffer, sizeof buffer);
    // Interrupted reads are retried; a result of 0 or EAGAIN means the queue is empty.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0 && errno != EAGAIN) {
        // A descriptor that cannot be read would wake the loop forever.
        m_notifier->setEnabled(false);
        report("/", FileEvent::kMustScanSubdirectories);
      }
      break;
    }
    readSome = true;
    for (ssize_t offset = 0; offset < n;) {
      inotify_event event;
      // Each record is the header followed by `len` bytes of NUL-padded name, so the next record
      // starts sizeof event + len further on.
      std::memcpy(&event, buffer + offset, sizeof event);
      const char* namePtr = buffer + offset + sizeof event;
      offset += static_cast<ssize_t>(sizeof event + event.len);
      // An overflow record carries no watch. One event on "/" marks the loss, and every root is
      // re-attached after the loop.
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        report("/", FileEvent::kKernelDropped);
        resync = true;
        continue;
      }
      const auto found = m_watches.find(event.wd);
      if (found == m_watches.end()) continue;
      if ((event.mask & IN_IGNORED) != 0) {
        // The kernel dropped the watch (its folder is gone); the name events say the rest.
        const int tree = found->second.tree;
        m_watches.erase(found);
        // Only losing the root's own watch re-attaches the root; a lost subfolder is handled
        // through its parent's name events.
        if (tree >= 0 && m_roots[static_cast<std::size_t>(tree)].wd == event.wd) {
          reattach.insert(tree);
        }
        continue;
      }
      const int tree = found->second.tree;
      const bool ancestor = found->second.ancestorUses > 0;
      const std::string name =
          event.len > 0 ? std::string(namePtr, strnlen(namePtr, event.len)) : std::string();
      // A name event in a chain folder, for the name that chain waits on, means the way to that
      // root changed. This applies to every root sharing the folder.
      if (ancestor && !name.empty() && (event.mask & kNameEvents) != 0) {
        for (int root = 0; root < static_cast<int>(m_roots.size()); ++root) {
          for (const auto& [wd, waitsFor] : m_roots[static_cast<std::size_t>(root)].chain) {
            if (wd == event.wd && waitsFor == name) reattach.insert(root);
          }
        }
      }
      // Watches used only as ancestors give no paths of their own.
      if (tree < 0) continue;
      // Self events are not reported as paths; for the root's own folder they re-attach the root.
      if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
        if (m_roots[static_cast<std::size_t>(tree)].wd == event.wd) reattach.insert(tree);
        continue;
      }
      // An event about the watched folder itself (no name) reports the folder's path; otherwise
      // the entry's path is reported. For example, watch "/home/u/cfg" with name "db" gives
      // "/home/u/cfg/db".
      const std::string path = name.empty() ? found->second.path : found->second.path + "/" + name;
      report(path, 0);
      if ((event.mask & IN_ISDIR) == 0 || name.empty()) continue;
      // A folder leaving drops the watches under it. A folder arriving is watched and its contents
      // reported, since they may predate the watch.
      if ((event.mask & (IN_MOVED_FROM | IN_DELETE)) != 0) unwatchBelow(path);
      if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) watchTree(tree, path, true);
    }
  }
  // The descriptor is silenced for kReadPause, then re-enabled through m_resume. A notifier
  // disabled after a read error stays off.
  if (readSome && m_notifier->isEnabled()) {
    m_notifier->setEnabled(false);
    m_resume = m_scheduler.after(kReadPause, [this] { m_notifier->setEnabled(true); });
  }
  if (resync) {
    // Folders may have come and gone unseen: every tree is watched afresh.
    for (int root = 0; root < static_cast<int>(m_roots.size()); ++root) attach(root);
    // Returning here skips the kRootChanged reports; the kKernelDropped event already marks the
    // batch.
    return;
  }
  for (int root : reattach) {
    // Each root is re-attached once, however many events asked for it, and then reported as
    // changed.
    attach(root);
    report(m_roots[static_cast<std::size_t>(root)].path, FileEvent::kRootChanged);
  }
}

void InotifyEventStream::report(const std::string& path, unsigned flags) {
  // The first report of a batch schedules flush() `latency` later; later reports only join the
  // batch.
  if (!m_flush.pending()) {
    m_flush = m_scheduler.after(m_options.latency, [this] { flush(); });
  }
  // After an overflow the batch is a single "/" event that collects every later flag.
  if (m_batchOverflowed) {
    m_batch.front().flags |= flags;
    return;
  }
  // m_batchIndex maps each path to its position, so a path reported twice becomes one event with
  // both flags ORed together.
  const auto [found, added] = m_batchIndex.try_emplace(path, m_batch.size());
  if (!added) {
    m_batch[found->second].flags |= flags;
    return;
  }
  m_batch.push_back(FileEvent{path, flags});
  // With maxBatchPaths 2, a third distinct path turns the batch into one "/" event carrying the
  // union of all flags plus kUserDropped.
  if (m_batch.size() > m_options.maxBatchPaths) {
    unsigned all = 0;
    for (const FileEvent& event : m_batch) all |= event.flags;
    m_batch.assign(1, FileEvent{"/", all | FileEvent::kUserDropped});
    m_batchIndex.clear();
    m_batchOverflowed = true;
  }
}

void InotifyEventStream::flush() {
  // The batch is moved out and the state reset before the callback, so reports made during the
  // callback start a new batch.
  std::vector<FileEvent> batch = std::move(m_batch);
  m_batch.clear();
  m_batchIndex.clear();
  m_batchOverflowed = false;
  if (!batch.empty()) m_callback(batch);
}

std::unique_ptr<FileEventStream> InotifyEventStreams::create(const std::vector<std::string>& roots,
                                                             FileEventStream::Callback callback) {
  // Each stream shares the factory's scheduler and options; the result is null when inotify_init1
  // fails.
  return InotifyEventStream::open(m_scheduler, m_options, roots, std::move(callback));
}

}  // namespace zorvan::shell
