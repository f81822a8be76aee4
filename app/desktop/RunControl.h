// What the thread that waits for quit signals and the thread that runs the headless diagnostics
// share: a stop request with the signal that caused it, and whether the document has started to
// go out.
//
// Once a byte may have gone out, the run can no longer honour a stop by itself (it never writes
// after a stop, and a write already under way is not called back): stop() says so, and the caller
// ends the process at once. Every operation may be called from any thread.
#pragma once

#include <mutex>
#include <stop_token>

namespace zorvan::desktop {

class RunControl {
 public:
  std::stop_token token() const { return m_source.get_token(); }

  // Before the run writes a document: false when a stop was requested (nothing may be written);
  // true otherwise, and from then on stop() reports that writing has begun.
  bool beginWriting();
  // Requests the stop on behalf of `signal` (the first request's signal is kept). True when
  // writing had already begun.
  bool stop(int signal);
  // The signal of the first stop request; 0 when none was made.
  int stopSignal() const;

 private:
  mutable std::mutex m_mutex;
  std::stop_source m_source;
  int m_signal = 0;
  bool m_writing = false;
};

}  // namespace zorvan::desktop
