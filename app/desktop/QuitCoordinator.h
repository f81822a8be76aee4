// Every quit request of the application goes through here: it is logged ("app.quit_request" with
// "menu" 1 when the process-wide quitRequestedFromMenu flag is set, else 0), judged by the quit
// rules, and then either refused (the host closes its settings window or returns to the
// accessory policy) or honoured. An honoured request runs the stop sequence as the next task of
// the event loop and then ends the loop with status 0 through exit(), which raises no further
// request; requests that come in meanwhile are ignored, so one quit logs one request.
//
// Sources of requests:
//   - request(reason): the quit signals (QuitSignals, reason kLogOut) and the tray's Quit (which
//     sets the flag first, no reason);
//   - a QEvent::Quit sent to the application from anywhere else (QCoreApplication::quit(), the
//     platform's session manager): the event itself is swallowed and judged as a request without
//     a reason, or, once the desktop's session manager has asked the application to commit its
//     data (sessionCommitRequested(), QGuiApplication::commitDataRequest), as a log-out (kLogOut):
//     an X11 session manager ends the session with exactly that pair;
//   - powerOffAnnounced(): every later request is honoured.
//
// Main thread only; the QCoreApplication must outlive the coordinator.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/desktop/QuitRules.h"
#include "app/shell/runtime/QuitFlag.h"
#include "contracts/AppLogger.h"

namespace zorvan::desktop {

// The side of the application the rules look at: the tray controller and its settings window.
class QuitHost {
 public:
  virtual ~QuitHost() = default;
  virtual bool settingsWindowOpen() const = 0;
  virtual void closeSettingsWindow() = 0;
  virtual ActivationPolicy activationPolicy() const = 0;
  virtual void setActivationPolicy(ActivationPolicy policy) = 0;
  // The view model's part of the stop sequence: deactivate, then mark stopped.
  virtual void stopModel() = 0;
};

class QuitCoordinator final : public QObject {
  Q_OBJECT

 public:
  using Exit = std::function<void(int status)>;

  // `exit` ends the event loop (QCoreApplication::exit by default). Installs the QEvent::Quit
  // filter on the application and, when it is a QGuiApplication, follows its commit-data
  // request.
  QuitCoordinator(contracts::AppLogger& logger, shell::QuitFlag& menuFlag, Exit exit = {},
                  QObject* parent = nullptr);
  ~QuitCoordinator() override;

  // The host exists once launching has finished; until then there is nothing to stop or close.
  // It must outlive the coordinator or be reset to nullptr first.
  void setHost(QuitHost* host) { m_host = host; }

  void request(std::optional<std::uint32_t> reason);
  void powerOffAnnounced() { m_powerOff = true; }
  // The session manager is saving the session: a QEvent::Quit from now on is its end.
  void sessionCommitRequested() { m_sessionEnding = true; }

  bool stopping() const { return m_stopping; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void stop();

  contracts::AppLogger& m_logger;
  shell::QuitFlag& m_menuFlag;
  Exit m_exit;
  QuitHost* m_host = nullptr;
  bool m_powerOff = false;
  bool m_sessionEnding = false;
  bool m_stopping = false;
};

}  // namespace zorvan::desktop
