#pragma once

// The file-event stream on Linux, over inotify (FileEventStream.h states what a stream promises).
//
// One inotify descriptor (IN_CLOEXEC | IN_NONBLOCK) per stream, read on the main thread through a
// QSocketNotifier (resting a few milliseconds after each read, so that a storm costs few
// wake-ups). Events are collected for `latency` after the first one, then handed over as one
// batch: each path once, with the flags its events carried.
//
// Under each root every folder is watched, at start and as folders appear (created or moved in);
// the entries of a folder that appears are reported as well, since they may have been written
// before its watch was in place. Recursion never follows a symbolic link: links are reported as
// entries and never descended into, and a root that is itself a link counts as missing. Folders
// above a root are watched for the names on the way to it, so a root that does not exist yet is
// awaited at its nearest existing ancestor, and a root that appears, is removed or is moved, or
// whose ancestor is, gives an event on the root with kRootChanged (the folders above a root are
// resolved as the system resolves paths, links included).
//
// Nothing is ever silently lost:
//   - the kernel queue overflowed (IN_Q_OVERFLOW): "/" with kKernelDropped, and every root is
//     watched afresh;
//   - a folder that cannot be watched (no permission, the kernel's limit, or `maxWatches` watches
//     held by this stream): the folder with kMustScanSubdirectories; it stays unwatched;
//   - a batch that would hold more than `maxBatchPaths` paths: its paths give way to one "/" with
//     kUserDropped.
//
// `rootPrefix` (empty in production) is put in front of every root on disk and taken off every
// reported path, so that tests watch a temporary tree as if it were the system's.
//
// Main thread only; the callback runs from the event loop, never from start(), and never after
// the stream was destroyed.

#include <QSocketNotifier>
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/shell/monitors/FileEventStream.h"
#include "app/shell/monitors/Scheduler.h"
#include "base/UniqueFd.h"

namespace zorvan::shell {

struct InotifyOptions {
  std::string rootPrefix;
  std::chrono::milliseconds latency{150};
  // The folders a root's tree holds on a Mac are few and flat; the limit only stops a tree that
  // a user made huge (or a root that leads somewhere huge) from taking the kernel's watches.
  std::size_t maxWatches = 1024;
  std::size_t maxBatchPaths = 65536;
};

class InotifyEventStream final : public FileEventStream {
 public:
  // None when the kernel gives no inotify descriptor.
  static std::unique_ptr<InotifyEventStream> open(Scheduler& scheduler, InotifyOptions options,
                                                  const std::vector<std::string>& roots,
                                                  Callback callback);
  ~InotifyEventStream() override;

  bool start() override;

  // Folders watched now (roots' trees and the folders above them).
  std::size_t watchCount() const { return m_watches.size(); }

 private:
  struct Watch {
    std::string path;      // as reported: without the prefix; "" for the top folder
    int tree = -1;         // the root whose tree holds this folder
    int ancestorUses = 0;  // roots whose way down passes through it
  };
  struct Root {
    std::string path;
    std::vector<std::string> parts;
    // The watched folders on the way down, each with the name it waits for.
    std::vector<std::pair<int, std::string>> chain;
    int wd = -1;  // the root folder's own watch while it exists
  };

  InotifyEventStream(Scheduler& scheduler, InotifyOptions options, base::UniqueFd fd,
                     const std::vector<std::string>& roots, Callback callback);

  std::string diskPath(const std::string& path) const;
  int addWatch(const std::string& path, std::uint32_t mask);
  void release(int wd);
  void attach(int root);
  void detach(int root);
  void watchTree(int root, const std::string& top, bool reportEntries);
  void unwatchBelow(const std::string& path);
  void readEvents();
  void report(const std::string& path, unsigned flags);
  void flush();

  Scheduler& m_scheduler;
  const InotifyOptions m_options;
  base::UniqueFd m_fd;
  Callback m_callback;
  std::unique_ptr<QSocketNotifier> m_notifier;
  std::vector<Root> m_roots;
  std::unordered_map<int, Watch> m_watches;

  std::vector<FileEvent> m_batch;
  std::unordered_map<std::string, std::size_t> m_batchIndex;
  bool m_batchOverflowed = false;
  ScheduledCall m_flush;
  ScheduledCall m_resume;
};

class InotifyEventStreams final : public FileEventStreams {
 public:
  explicit InotifyEventStreams(Scheduler& scheduler, InotifyOptions options = {})
      : m_scheduler(scheduler), m_options(std::move(options)) {}

  std::unique_ptr<FileEventStream> create(const std::vector<std::string>& roots,
                                          FileEventStream::Callback callback) override;

 private:
  Scheduler& m_scheduler;
  InotifyOptions m_options;
};

}  // namespace zorvan::shell
