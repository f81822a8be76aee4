// The signals through which the session ends a desktop program (SIGTERM, and SIGHUP when its
// terminal or session goes) and SIGINT, turned into quit requests on the main thread: a handler
// wakes a self-pipe, and the event loop drains it and emits quitRequested(kLogOut) once per batch
// of signals it finds there. Signals do not end the process by themselves while an instance
// exists: the quit rules decide, and they honour this reason.
//
// One instance at a time per process (the handler needs the pipe in a static); it must be made
// on the main thread after the QCoreApplication. Destroying it restores the default actions.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <memory>

#include "base/WakePipe.h"

namespace zorvan::desktop {

class QuitSignals final : public QObject {
  Q_OBJECT

 public:
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Whether the pipe and the handlers are in place (false: the signals keep their defaults).
  bool installed() const { return m_notifier != nullptr; }

 signals:
  void quitRequested(std::uint32_t reason);

 private:
  void drain();

  base::WakePipe m_pipe;
  std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace zorvan::desktop
