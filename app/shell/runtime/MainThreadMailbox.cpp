#include "app/shell/runtime/MainThreadMailbox.h"

#include <QCoreApplication>

#include "app/shell/runtime/MainThread.h"

namespace zorvan::shell {

std::shared_ptr<MainThreadMailbox> MainThreadMailbox::open() {
  assertMainThread();
  return std::shared_ptr<MainThreadMailbox>(new MainThreadMailbox(QCoreApplication::instance()));
}

void MainThreadMailbox::post(std::function<void()> work) {
  // Posting under the lock: close() cannot complete meanwhile, so the application object, which
  // outlives every open mailbox, is still there.
  std::lock_guard lock(m_mutex);
  if (!m_open || m_receiver == nullptr) return;
  QMetaObject::invokeMethod(
      m_receiver,
      [self = shared_from_this(), work = std::move(work)] {
        // close() happens on this thread too, so nothing can close between the test and the work.
        if (self->isOpen()) work();
      },
      Qt::QueuedConnection);
}

void MainThreadMailbox::close() {
  assertMainThread();
  std::lock_guard lock(m_mutex);
  m_open = false;
}

bool MainThreadMailbox::isOpen() const {
  std::lock_guard lock(m_mutex);
  return m_open;
}

}  // namespace zorvan::shell
