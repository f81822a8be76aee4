#pragma once

// The update framework on Linux: it checks the product's release manifest and installs nothing.
//
// A check is one httpsGet() (auditcore/HttpsTransfer.h: https on the product's website only, the
// certificate and host verified, no redirect, status 200, no cookies or .netrc, the same time
// limits, cancellable) of `manifest` on `site`, at most kMaxManifestBytes, decoded as a
// contracts::SoftwareRelease. Then, on the main thread:
//   - valid and newer than `product.version` → updaterDidFindValidUpdate(version); for a check
//     the user asked for, the release's (validated) download address goes to `open`; automatic
//     checks open nothing;
//   - valid and not newer → updaterDidNotFindUpdate();
//   - anything else → updaterDidAbort() with an UpdateError (codes below);
// and finally updaterDidFinishUpdateCycle() with the abort's error, or nothing. The first two also
// store the check's time as the last check date ("updateLastCheckDate", seconds since 1970, in
// `preferences`), so it outlives the process.
//
// Automatic checks: once started and while automatic checks are on, a check runs when the last
// check date is absent or at least kAutomaticInterval old (or lies in the future); this is looked
// at when the updater starts, when automatic checks are switched on, and every kRecheckInterval.
//
// canCheckForUpdates() is false while a check runs; a user check asked for then does nothing.
// Destroying the framework cancels a running check and waits for it (about a second at most); no
// callback comes afterwards. Main thread only; the transfer runs on a thread of its own.

#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "app/shell/monitors/Scheduler.h"
#include "app/shell/platform/UpdateFramework.h"
#include "app/shell/preferences/Preferences.h"
#include "auditcore/HttpsTransfer.h"
#include "contracts/Product.h"

namespace zorvan::shell {

// The abort codes of the manifest check, in kUpdaterErrorDomain (apart from the framework's own
// 1001/4007/4008, which this layer never reports).
enum class ManifestCheckError : long long {
  unreadable = 2001,  // not JSON, or a key missing or mistyped
  invalid = 2002,     // a release that fails the validity rules
  origin = 2003,      // the address or the answer's final address is not the website's
  status = 2004,      // an HTTP status other than 200 (a redirect included)
  size = 2005,        // the manifest is larger than kMaxManifestBytes
};
// Network failures (libcurl's code negated, so they never read as one of ours) come in this
// domain.
inline constexpr const char* kUpdaterNetworkErrorDomain = "com.zorvan.updater.network";

class ManifestUpdateFramework final : public QObject, public UpdateFramework {
  Q_OBJECT

 public:
  static constexpr std::size_t kMaxManifestBytes = 64 * 1024;
  static constexpr auto kAutomaticInterval = std::chrono::hours(24);
  static constexpr auto kRecheckInterval = std::chrono::hours(1);
  static constexpr const char* kLastCheckKey = "updateLastCheckDate";

  struct Options {
    Options(contracts::ProductConfiguration productFacts, contracts::WebAddress manifestAddress)
        : product(std::move(productFacts)),
          site(product.website),
          manifest(std::move(manifestAddress)) {}

    contracts::ProductConfiguration product;  // version, installer name, the releases' website
    contracts::WebAddress site;               // the manifest must lie on it: product.website
    contracts::WebAddress manifest;
    std::optional<std::filesystem::path> caBundle;  // tests: trust only these authorities
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds idleTimeout{10'000};
    std::chrono::milliseconds totalTimeout{15'000};
  };

  struct Dependencies {
    UpdaterDelegate& delegate;
    Preferences& preferences;
    Scheduler& scheduler;
    std::function<void(const QUrl&)> open;  // the default handler for addresses
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
  };

  // The product's own facts and manifest address, the system's authorities.
  static Options productOptions();

  ManifestUpdateFramework(Options options, Dependencies dependencies);
  ~ManifestUpdateFramework() override;

  void setAutomaticallyChecksForUpdates(bool on) override;
  bool canCheckForUpdates() const override { return !m_checking; }
  std::optional<QDateTime> lastUpdateCheckDate() const override;
  void startUpdater() override;
  void checkForUpdates() override;

 private:
  void checkIfDue();
  void scheduleRecheck();
  void begin(bool byUser);
  void finish(bool byUser, const auditcore::TransferResult& result);

  Options m_options;
  Dependencies m_dependencies;
  bool m_automatic = true;
  bool m_started = false;
  bool m_checking = false;
  ScheduledCall m_recheck;
  std::jthread m_transfer;  // last: stopped and joined before anything else goes
};

}  // namespace zorvan::shell
