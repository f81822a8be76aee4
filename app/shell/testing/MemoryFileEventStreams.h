#pragma once

// File-event streams driven by hand: the fake for tests of ChangeMonitor and its users. Each
// create() makes a MemoryFileEventStream that the test reaches through latest(); deliver() hands
// it a batch as the system would. The factory counts the streams alive, and can be told to refuse
// creating or starting them.

#include "app/shell/monitors/FileEventStream.h"

namespace zorvan::shell {

class MemoryFileEventStreams;

class MemoryFileEventStream final : public FileEventStream {
 public:
  MemoryFileEventStream(MemoryFileEventStreams& factory, std::vector<std::string> roots,
                        Callback callback);
  ~MemoryFileEventStream() override;

  bool start() override;

  const std::vector<std::string>& roots() const { return m_roots; }
  bool started() const { return m_started; }
  // Calls the callback as a started stream would; nothing before start() or for no events.
  void deliver(const std::vector<FileEvent>& events);

 private:
  MemoryFileEventStreams& m_factory;
  std::vector<std::string> m_roots;
  Callback m_callback;
  bool m_started = false;
};

class MemoryFileEventStreams final : public FileEventStreams {
 public:
  std::unique_ptr<FileEventStream> create(const std::vector<std::string>& roots,
                                          FileEventStream::Callback callback) override;

  // The stream made last, while it is alive; else null.
  MemoryFileEventStream* latest() const { return m_latest; }
  int alive() const { return m_alive; }
  int created() const { return m_created; }

  bool refuseCreate = false;
  bool refuseStart = false;

 private:
  friend class MemoryFileEventStream;
  MemoryFileEventStream* m_latest = nullptr;
  int m_alive = 0;
  int m_created = 0;
};

}  // namespace zorvan::shell
