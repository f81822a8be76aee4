#pragma once

// The application-update framework as the update controller drives it: a small seam with the
// operations and callbacks the controller needs. Implementations: ManifestUpdateFramework (our own
// Linux layer, this folder: it checks the release manifest and installs nothing) and the in-memory
// FakeUpdateFramework (testing/).
//
// The framework calls its delegate on the main thread, from the event loop, never inside one of
// the calls below. Main thread only.

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zorvan::shell {

// An error as the framework reports it: its domain and a code within it.
struct UpdateError {
  QString domain;
  long long code = 0;

  friend bool operator==(const UpdateError&, const UpdateError&) = default;
};

// The framework's own error domain and the codes of it that the controller tells apart.
inline constexpr const char* kUpdaterErrorDomain = "com.zorvan.updater";
inline constexpr long long kNoUpdateErrorCode = 1001;
inline constexpr long long kInstallationCanceledErrorCode = 4007;
inline constexpr long long kInstallationPostponedErrorCode = 4008;

// What the framework tells its delegate.
class UpdaterDelegate {
 public:
  virtual void updaterDidFindValidUpdate(const QString& displayVersion) = 0;
  virtual void updaterDidNotFindUpdate() = 0;
  virtual void userDidCancelDownload() = 0;
  virtual void updaterDidAbort(const UpdateError& error) = 0;
  // The end of an update cycle that a check began, with the error it ended on, if any.
  virtual void updaterDidFinishUpdateCycle(const std::optional<UpdateError>& error) = 0;
  virtual void updaterWillRelaunchApplication() = 0;

 protected:
  ~UpdaterDelegate() = default;
};

class UpdateFramework {
 public:
  virtual ~UpdateFramework() = default;

  virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
  // Whether a check may begin now (none is running).
  virtual bool canCheckForUpdates() const = 0;
  // When the framework last completed a check, kept across runs; nothing before the first.
  virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
  virtual void startUpdater() = 0;
  // A check the user asked for; the framework may show its own result.
  virtual void checkForUpdates() = 0;
};

// Makes the framework with its delegate, which outlives it. May return null when the framework
// cannot be made; the updater then counts as not started.
using UpdateFrameworkFactory = std::function<std::unique_ptr<UpdateFramework>(UpdaterDelegate&)>;

}  // namespace zorvan::shell
