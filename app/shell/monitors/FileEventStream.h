#pragma once

// A stream of file-system events under a few root folders, handed over in batches: the shell's
// view of the system's file-event service. ChangeMonitor uses it through FileEventStreams, which
// makes one stream per configuration. Implementations: InotifyEventStreams (platform/, Linux)
// and MemoryFileEventStreams (the fake for tests).
//
// What a stream promises:
//   - only events that happen after start() (no history);
//   - events anywhere below each root, reported as paths of changed files and folders (the path
//     of an event under a root is the root's path followed by the rest);
//   - a root that does not exist yet is waited for; a root that appears, disappears or is moved
//     (itself or a folder above it) gives an event on the root with `rootChanged`;
//   - events that were lost or could not be watched are marked (the flags below), never silent;
//   - the callback runs on the main thread with at least one event, never after the stream was
//     destroyed. Destroying the stream stops it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorvan::shell {

struct FileEvent {
  // Marks of an event. The values are those of the Mac's file-event service, so that the
  // monitor's tests read the same as the system it mirrors.
  enum Flag : unsigned {
    kMustScanSubdirectories = 0x01,  // a folder's events were lost or cannot be watched
    kUserDropped = 0x02,             // the stream's own buffer overflowed
    kKernelDropped = 0x04,           // the kernel's queue overflowed
    kRootChanged = 0x20,             // the root itself appeared, disappeared or was moved
  };

  std::string path;
  unsigned flags = 0;

  bool operator==(const FileEvent&) const = default;
};

class FileEventStream {
 public:
  using Callback = std::function<void(const std::vector<FileEvent>& events)>;

  virtual ~FileEventStream() = default;
  // Starts delivering; false when nothing at all could be watched (the stream then stays as it
  // is and delivers nothing).
  virtual bool start() = 0;
};

class FileEventStreams {
 public:
  virtual ~FileEventStreams() = default;
  // A stream over `roots` (absolute paths) that calls `callback`, not yet started; none when the
  // system gives no stream (then nothing was opened).
  virtual std::unique_ptr<FileEventStream> create(const std::vector<std::string>& roots,
                                                  FileEventStream::Callback callback) = 0;
};

}  // namespace zorvan::shell
