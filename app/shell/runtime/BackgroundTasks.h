#pragma once

// Work that blocks, each piece on a thread of its own, continued on the main thread only while
// the owner lives.
//
// run(work, then, stop): `work(token)` runs on a new thread; its result is handed to `then` on
// the main thread afterwards. `token` is stopped when `stop` is stopped or the owner goes.
// `then` stays on the main thread (it is made, called and destroyed there), so it may hold
// main-thread objects; `work` is destroyed on its own thread and must hold only data and
// thread-safe objects, and must not throw.
//
// Destroying the owner stops every token, drops the results that have not been handed over and
// waits for every thread to end: whatever the work uses may go right after. Construction needs
// the QCoreApplication; everything but `work` belongs to the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

#include "app/shell/runtime/MainThreadMailbox.h"

namespace zorvan::shell {

class BackgroundTasks {
 public:
  BackgroundTasks();
  ~BackgroundTasks();
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;

  template <typename Work, typename Then>
  void run(Work work, Then then, std::stop_token stop = {}) {
    using T = std::invoke_result_t<Work&, std::stop_token>;
    start(
        [work = std::move(work)](std::stop_token token) mutable -> std::shared_ptr<void> {
          return std::make_shared<T>(work(std::move(token)));
        },
        [then = std::move(then)](const std::shared_ptr<void>& result) mutable {
          then(std::move(*std::static_pointer_cast<T>(result)));
        },
        std::move(stop));
  }

  // Threads whose result has not been handed over yet.
  std::size_t running() const { return m_tasks.size(); }

 private:
  using ErasedWork = std::function<std::shared_ptr<void>(std::stop_token)>;
  using ErasedThen = std::function<void(const std::shared_ptr<void>&)>;
  struct Task {
    std::jthread thread;
    ErasedThen then;
  };

  void start(ErasedWork work, ErasedThen then, std::stop_token stop);
  void finish(std::uint64_t id, const std::shared_ptr<void>& result);

  std::shared_ptr<MainThreadMailbox> m_mailbox;
  std::uint64_t m_nextId = 1;
  std::map<std::uint64_t, Task> m_tasks;
};

}  // namespace zorvan::shell
