#pragma once

// The application's wrapper around the update framework: starts it once (only when the program
// runs from an application bundle), keeps the user's choice of automatic checks, runs the checks
// the user asks for, and turns the framework's callbacks into a small observable state for the
// settings window.
//
// automaticallyChecksForUpdates: read once at construction from the preference
// "autoUpdateEnabled" (true when absent or not a Boolean); every assignment stores the value and,
// once the updater has started, passes it on. The view model reads it to gate automatic rule
// refreshes.
//
// start(): once; when the executable lies outside "<name>.app/Contents/MacOS/" nothing happens and
// started() stays false. Otherwise the framework is made (first use only), told the automatic
// choice and started; lastChecked becomes its last check date. A factory that gives no framework
// leaves the updater not started.
//
// checkForUpdates(): start(); not started → state `failed`, nothing logged, the framework not
// asked. Started → `checking` when the framework can check now (else the state stays),
// "updates.request", then the framework's user check.
//
// Framework callbacks (the UpdaterDelegate operations):
//   valid update found          → available(version), "updates.available", lastChecked = now
//   no update found             → current, "updates.current", lastChecked = now
//   user cancelled the download → idle
//   aborted, framework code 1001 → current, lastChecked = now
//   aborted, framework 4007/4008 → idle
//   aborted, anything else       → failed, "updates.failed" {code}
//   cycle finished while checking without error → idle; any other finish changes nothing
//   about to relaunch            → sets the quit flag (quitRequestedFromMenu)
// Each change of a published value emits its signal after the new value is in place; setting a
// value equal to the current one emits nothing.
//
// Main thread only. The preferences, logger and quit flag must outlive the controller.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/shell/platform/UpdateFramework.h"
#include "app/shell/preferences/Preferences.h"
#include "app/shell/runtime/QuitFlag.h"
#include "contracts/AppLogger.h"

namespace zorvan::shell {

class NativeUpdateController final : public QObject, public UpdaterDelegate {
  Q_OBJECT

 public:
  static constexpr const char* kAutomaticChecksKey = "autoUpdateEnabled";

  struct State {
    enum class Kind { available, idle, checking, current, failed };
    Kind kind = Kind::idle;
    QString version;  // the display version text, for `available` only

    static State available(QString version) { return {Kind::available, std::move(version)}; }
    static State of(Kind kind) { return {kind, {}}; }
    friend bool operator==(const State&, const State&) = default;
  };

  struct Dependencies {
    Preferences& preferences;
    contracts::AppLogger& logger;
    QuitFlag& quitFlag;
    // The running executable (links resolved); empty when unknown, which is no bundle.
    std::filesystem::path executable;
    UpdateFrameworkFactory makeFramework;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
  };

  explicit NativeUpdateController(Dependencies dependencies, QObject* parent = nullptr);
  ~NativeUpdateController() override;

  // The process-wide controller: userPreferences(), AppLogger::shared(), the process quit flag,
  // the running executable and the Linux manifest updater (ManifestUpdateFramework, opening a
  // found release with QDesktopServices). Made at first use (after the QGuiApplication), never
  // destroyed.
  static NativeUpdateController& shared();

  const State& state() const { return m_state; }
  const std::optional<QDateTime>& lastChecked() const { return m_lastChecked; }
  bool automaticallyChecksForUpdates() const { return m_automatic; }
  void setAutomaticallyChecksForUpdates(bool on);
  bool started() const { return m_started; }

  void start();
  void checkForUpdates();

  // UpdaterDelegate: the framework's callbacks.
  void updaterDidFindValidUpdate(const QString& displayVersion) override;
  void updaterDidNotFindUpdate() override;
  void userDidCancelDownload() override;
  void updaterDidAbort(const UpdateError& error) override;
  void updaterDidFinishUpdateCycle(const std::optional<UpdateError>& error) override;
  void updaterWillRelaunchApplication() override;

 signals:
  void stateChanged();
  void lastCheckedChanged();
  void automaticallyChecksForUpdatesChanged(bool on);

 private:
  void setState(State state);
  void setLastChecked(std::optional<QDateTime> when);

  Dependencies m_dependencies;
  State m_state;
  std::optional<QDateTime> m_lastChecked;
  bool m_automatic;
  std::unique_ptr<UpdateFramework> m_framework;
  bool m_started = false;
};

}  // namespace zorvan::shell
