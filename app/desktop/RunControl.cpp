/*
 * Every operation holds the one mutex, so stop() and beginWriting() cannot interleave: whichever
 * locks first decides whether writing starts and what stop() reports.
 */
#include "app/desktop/RunControl.h"

namespace zorvan::desktop {

bool RunControl::beginWriting() {
  std::lock_guard lock(m_mutex);
  if (m_source.stop_requested()) return false;
  m_writing = true;
  return true;
}

bool RunControl::stop(int signal) {
  std::lock_guard lock(m_mutex);
  if (m_signal == 0) m_signal = signal;
  m_source.request_stop();
  return m_writing;
}

int RunControl::stopSignal() const {
  std::lock_guard lock(m_mutex);
  return m_signal;
}

}  // namespace zorvan::desktop
