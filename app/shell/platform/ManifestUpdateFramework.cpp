/*
 * Runs the manifest check. begin() starts one httpsGet on a jthread, whose result is queued back
 * to the main thread into finish(), which maps it to delegate calls and the stored last check
 * date. m_checking is set from begin() until finish() and keeps a second check from starting.
 * checkIfDue() lets an automatic check run only when the updater has started, automatic checks are
 * on and the stored date is old enough; scheduleRecheck() calls it again every kRecheckInterval.
 */
#include "app/shell/platform/ManifestUpdateFramework.h"

#include <QMetaObject>

#include "app/shell/runtime/MainThread.h"
#include "contracts/SoftwareRelease.h"

namespace zorvan::shell {
namespace {

// Wraps one of this layer's codes in kUpdaterErrorDomain, the number being the enum's value: size
// gives 2005.
UpdateError ours(ManifestCheckError code) {
  return {kUpdaterErrorDomain, static_cast<long long>(code)};
}

UpdateError transferError(const auditcore::TransferError& error) {
  using Kind = auditcore::TransferError::Kind;
  using Rule = auditcore::TransferError::Rule;
  // libcurl's code is negated, so a network code of 6 reports as -6 in the network domain.
  if (error.kind == Kind::network) {
    return {kUpdaterNetworkErrorDomain, -static_cast<long long>(error.networkCode)};
  }
  switch (error.rule) {
    case Rule::origin:
      return ours(ManifestCheckError::origin);
    case Rule::status:
      return ours(ManifestCheckError::status);
    case Rule::size:
      return ours(ManifestCheckError::size);
  }
  // Reached only for a rule value outside the three named ones; it reports as a status failure.
  return ours(ManifestCheckError::status);
}

}  // namespace

ManifestUpdateFramework::Options ManifestUpdateFramework::productOptions() {
  return Options(contracts::Product::configuration(), contracts::Product::updateManifestURL());
}

ManifestUpdateFramework::ManifestUpdateFramework(Options options, Dependencies dependencies)
    : m_options(std::move(options)), m_dependencies(std::move(dependencies)) {}

ManifestUpdateFramework::~ManifestUpdateFramework() = default;

void ManifestUpdateFramework::setAutomaticallyChecksForUpdates(bool on) {
  assertMainThread();
  // Only a switch from off to on looks at the due date; switching off, or on while already on,
  // just stores the flag.
  const bool switchedOn = on && !m_automatic;
  m_automatic = on;
  if (switchedOn) checkIfDue();
}

std::optional<QDateTime> ManifestUpdateFramework::lastUpdateCheckDate() const {
  const auto seconds = m_dependencies.preferences.number(kLastCheckKey);
  if (!seconds) return std::nullopt;
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*seconds), Qt::UTC);
}

void ManifestUpdateFramework::startUpdater() {
  assertMainThread();
  if (m_started) return;
  m_started = true;
  checkIfDue();
  scheduleRecheck();
}

void ManifestUpdateFramework::checkForUpdates() {
  assertMainThread();
  if (!m_checking) begin(true);
}

void ManifestUpdateFramework::checkIfDue() {
  if (!m_started || !m_automatic || m_checking) return;
  const auto last = lastUpdateCheckDate();
  const QDateTime now = m_dependencies.now();
  const auto interval = std::chrono::duration_cast<std::chrono::seconds>(kAutomaticInterval);
  // A date ahead of the clock (the clock was set back) would otherwise hold checks off for as long.
  if (last && *last <= now && last->secsTo(now) < interval.count()) return;
  begin(false);
}

void ManifestUpdateFramework::scheduleRecheck() {
  // Each run schedules the next, so the due date is looked at every kRecheckInterval.
  m_recheck = m_dependencies.scheduler.after(kRecheckInterval, [this] {
    checkIfDue();
    scheduleRecheck();
  });
}

void ManifestUpdateFramework::begin(bool byUser) {
  m_checking = true;
  auditcore::HttpsRequest request{
      .address = m_options.manifest,
      .origin = m_options.site,
      .maxBytes = kMaxManifestBytes,
      .caBundle = m_options.caBundle,
      .connectTimeout = m_options.connectTimeout,
      .idleTimeout = m_options.idleTimeout,
      .totalTimeout = m_options.totalTimeout,
  };
  // The previous transfer has posted its result already, so this join does not wait.
  m_transfer = std::jthread([this, byUser, request = std::move(request)](std::stop_token stop) {
    auto result = auditcore::httpsGet(request, stop);
    // A cancelled transfer posts nothing, so no finish() follows destruction.
    if (stop.stop_requested()) return;
    // Queued on this object: dropped with it, never run inside a call of ours.
    QMetaObject::invokeMethod(
        this, [this, byUser, result = std::move(result)] { finish(byUser, result); },
        Qt::QueuedConnection);
  });
}

void ManifestUpdateFramework::finish(bool byUser, const auditcore::TransferResult& result) {
  m_checking = false;
  UpdaterDelegate& delegate = m_dependencies.delegate;
  std::optional<UpdateError> error;
  if (!result) {
    error = transferError(result.error());
  } else if (const auto release = contracts::SoftwareRelease::decode(*result); !release) {
    error = ours(ManifestCheckError::unreadable);
  } else if (!release->isValid(m_options.product)) {
    error = ours(ManifestCheckError::invalid);
  } else {
    // The date is stored only for a valid manifest, so a failed check leaves the automatic check
    // due.
    m_dependencies.preferences.setNumber(
        kLastCheckKey, static_cast<double>(m_dependencies.now().toSecsSinceEpoch()));
    if (release->isNewer(m_options.product.version, m_options.product)) {
      delegate.updaterDidFindValidUpdate(QString::fromStdString(release->version));
      // Only a check the user asked for opens the download address, and only when an opener was
      // given.
      if (byUser && m_dependencies.open) {
        m_dependencies.open(
            QUrl(QString::fromStdString(release->downloadURL.text()), QUrl::StrictMode));
      }
    } else {
      delegate.updaterDidNotFindUpdate();
    }
  }
  if (error) delegate.updaterDidAbort(*error);
  delegate.updaterDidFinishUpdateCycle(error);
}

}  // namespace zorvan::shell
