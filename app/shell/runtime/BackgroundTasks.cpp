#include "app/shell/runtime/BackgroundTasks.h"

#include "app/shell/runtime/MainThread.h"

namespace zorvan::shell {

BackgroundTasks::BackgroundTasks() : m_mailbox(MainThreadMailbox::open()) {}

BackgroundTasks::~BackgroundTasks() {
  // Closed first, so no result is handed over while the threads are being stopped and joined.
  m_mailbox->close();
  for (auto& [id, task] : m_tasks) task.thread.request_stop();
  m_tasks.clear();
}

void BackgroundTasks::start(ErasedWork work, ErasedThen then, std::stop_token stop) {
  assertMainThread();
  const std::uint64_t id = m_nextId++;
  Task& task = m_tasks[id];
  task.then = std::move(then);
  task.thread = std::jthread([this, id, mailbox = m_mailbox, work = std::move(work),
                              stop = std::move(stop)](std::stop_token own) mutable {
    // One token for the work that stops with either the caller's request or the owner's end.
    std::stop_source either;
    std::stop_callback onOwn(own, [&either] { either.request_stop(); });
    std::stop_callback onCaller(stop, [&either] { either.request_stop(); });
    std::shared_ptr<void> result = work(either.get_token());
    // `this` is touched only on the main thread, and only while the mailbox is open, which the
    // owner's destructor ends before anything else.
    mailbox->post([this, id, result = std::move(result)] { finish(id, result); });
  });
}

void BackgroundTasks::finish(std::uint64_t id, const std::shared_ptr<void>& result) {
  auto node = m_tasks.extract(id);
  if (node.empty()) return;
  // The thread has nothing left to do but return.
  node.mapped().thread.join();
  // Called after the bookkeeping, so `then` may start new work or destroy the owner.
  ErasedThen then = std::move(node.mapped().then);
  then(result);
}

}  // namespace zorvan::shell
