#pragma once

// Work handed from other threads to the main thread, for as long as the main-thread side wants
// it. A reader thread posts; the owner on the main thread closes the mailbox when it goes, and
// from then on nothing posted runs, whether it was posted before or after.
//
// open() on the main thread, after the QCoreApplication exists. post() from any thread: the work
// runs on the main thread's event loop, in the order posted from one thread, unless the mailbox
// is closed by then. close() on the main thread, as often as wanted. The posting thread keeps the
// mailbox alive through its shared pointer, so the two sides may end in either order; the owner
// must close it before the QCoreApplication goes.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace zorvan::shell {

class MainThreadMailbox : public std::enable_shared_from_this<MainThreadMailbox> {
 public:
  static std::shared_ptr<MainThreadMailbox> open();

  void post(std::function<void()> work);
  void close();
  bool isOpen() const;

 private:
  explicit MainThreadMailbox(QObject* receiver) : m_receiver(receiver) {}

  mutable std::mutex m_mutex;
  bool m_open = true;
  QObject* const m_receiver;  // the application object, which lives on the main thread
};

}  // namespace zorvan::shell
