/*
 * Each stream reports its life to the factory that made it, keeping the factory's alive, created
 * and latest values current. start() and create() honour the factory's refusal flags, and
 * deliver() forwards batches only after a successful start.
 */
#include "app/shell/testing/MemoryFileEventStreams.h"

namespace zorvan::shell {

MemoryFileEventStream::MemoryFileEventStream(MemoryFileEventStreams& factory,
                                             std::vector<std::string> roots, Callback callback)
    : m_factory(factory), m_roots(std::move(roots)), m_callback(std::move(callback)) {
  ++m_factory.m_alive;
  ++m_factory.m_created;
  m_factory.m_latest = this;
}

MemoryFileEventStream::~MemoryFileEventStream() {
  --m_factory.m_alive;
  // An older stream's end leaves a newer latest in place.
  if (m_factory.m_latest == this) m_factory.m_latest = nullptr;
}

bool MemoryFileEventStream::start() {
  if (m_factory.refuseStart) return false;
  m_started = true;
  return true;
}

void MemoryFileEventStream::deliver(const std::vector<FileEvent>& events) {
  if (m_started && !events.empty()) m_callback(events);
}

std::unique_ptr<FileEventStream> MemoryFileEventStreams::create(
    const std::vector<std::string>& roots, FileEventStream::Callback callback) {
  // A refused create makes no stream, so created and alive stay as they were.
  if (refuseCreate) return nullptr;
  return std::make_unique<MemoryFileEventStream>(*this, roots, std::move(callback));
}

}  // namespace zorvan::shell
