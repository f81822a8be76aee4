#pragma once

// Objects of the shell belong to the main thread. Debug builds stop at a call from another thread;
// release builds check nothing.

#include <QCoreApplication>
#include <QThread>

namespace zorvan::shell {

inline void assertMainThread() {
  Q_ASSERT_X(QCoreApplication::instance() == nullptr ||
                 QThread::currentThread() == QCoreApplication::instance()->thread(),
             "zorvan::shell", "used off the main thread");
}

}  // namespace zorvan::shell
