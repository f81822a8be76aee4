// The user's commands: clearing the history, the exports and saving them, the Full Disk Access
// link, the sidebar's counts and the notification switch.
#include <QUrl>
#include <exception>
#include <variant>

#include "app/shell/viewmodel/AppViewModel.h"
#include "auditcore/Diagnostics.h"
#include "auditcore/Report.h"
#include "base/Files.h"
#include "base/Result.h"
#include "contracts/Product.h"

namespace zorvan::shell {

// Refused while a scan runs, but `done` still runs, so a caller waiting on it is never left
// hanging.
void AppViewModel::clearHistory(Done done) {
  if (m_scanning) {
    if (done) done();
    return;
  }
  // The outcome arrives back on the main thread, where the model's state is changed.
  m_backend->clear([this, done = std::move(done)](ScanBackend::ClearOutcome outcome) mutable {
    if (!outcome.ok()) {
      setFailure(true);
      m_logger.event("history.clear_failed", {});
      if (done) done();
      return;
    }
    // A successful clear empties the visible names, snapshot and events before the "reset" scan of
    // all sources. `done` is handed to that scan, so it runs after the scan and any follow-up scan
    // have finished.
    setVisibleNames({});
    setSnapshot(emptySnapshot());
    setEvents({});
    runScan({}, "reset", std::move(done));
  });
}

void AppViewModel::exportDiagnostics() {
  // Copies of the state now: scans that end meanwhile do not change the document.
  m_tasks.run(
      [logger = &m_logger, snapshot = m_snapshot, events = m_events, installation = m_installation,
       deep = m_deep, build = contracts::Product::build()](
          std::stop_token) -> base::Result<std::string, std::string> {
        // This runs on the task's own thread, not the main thread. Only the copies taken above and
        // the logger are used here.
        logger->event("diagnostics.export", {{"build", build}});
        // The document reads the log file: the event above must be in it.
        logger->flush();
        // A throwing document builder becomes a failed result, so no exception crosses back to the
        // main thread.
        try {
          return auditcore::Diagnostics::make(snapshot, events, installation, deep,
                                              logger->logDirectory());
        } catch (const std::exception& error) {
          return base::failure(std::string(error.what()));
        }
      },
      [this](base::Result<std::string, std::string> document) {
        // A failure is shown to the user and no save panel opens.
        if (!document) {
          m_errors.present(QString::fromStdString(document.error()));
          return;
        }
        save(std::move(*document), QStringLiteral("Zorvan-diagnostics.json"), ContentType::json());
      });
}

void AppViewModel::exportReport(std::int64_t days, bool markdown) {
  std::string document;
  try {
    // The report is built on the main thread from the current state. An exception is shown and
    // nothing is offered for saving.
    document = auditcore::Report::make(m_snapshot, m_events, days, markdown, m_installation);
  } catch (const std::exception& error) {
    m_errors.present(QString::fromStdString(error.what()));
    return;
  }
  // The proposed name and the content type follow the same flag: Markdown gives "Zorvan.md", JSON
  // gives "Zorvan.json".
  save(std::move(document), markdown ? QStringLiteral("Zorvan.md") : QStringLiteral("Zorvan.json"),
       markdown ? ContentType::markdown() : ContentType::json());
}

void AppViewModel::save(std::string data, const QString& proposedName, const ContentType& type) {
  m_savePanel.begin(proposedName, type,
                    [self = QPointer<AppViewModel>(this),
                     data = std::move(data)](std::optional<std::filesystem::path> file) {
                      // `self` is null when the model was destroyed before the panel answered. An
                      // empty path means the user cancelled.
                      if (!self || !file) return;
                      // Created 0600 from the start and renamed into place: the file is never
                      // readable by others, not even for a moment, whatever the umask.
                      const std::error_code error = base::writeFileAtomically(*file, data, 0600);
                      if (error) self->m_errors.present(QString::fromStdString(error.message()));
                    });
}

void AppViewModel::openFullDiskAccessSettings() {
  // The constant is false on every platform but Apple's, so elsewhere the link is never built.
  if (!kFullDiskAccessAvailable) return;
  const QUrl link(
      QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"),
      QUrl::StrictMode);
  // The URL is parsed in strict mode and opened only when it is valid.
  if (link.isValid()) m_urls.open(link);
}

// For example, rows {category "network", kind "x"} and {category "network", kind "enrollment"}
// give count("network") = 1. count("profiles") counts "profile" rows of any category.
int AppViewModel::count(const QString& check) const {
  if (check == QLatin1String("history")) return static_cast<int>(m_events.size());
  const std::string category = check.toStdString();
  const bool profiles = check == QLatin1String("profiles");
  int counted = 0;
  for (const auto& row : m_snapshot.rows()) {
    if (profiles ? row.kind == "profile"
                 : row.category == category && row.kind != "enrollment" && row.kind != "dep") {
      ++counted;
    }
  }
  return counted;
}

void AppViewModel::setNotifications(bool notifications) {
  // The change signal fires only on a real change. Storing the preference and asking for
  // permission happen on every call, so setting true again asks again.
  if (m_notifications != notifications) {
    m_notifications = notifications;
    emit notificationsChanged(notifications);
  }
  m_preferences.setBoolean(QString::fromLatin1(kNotificationsKey), notifications);
  if (notifications) requestNotificationPermission();
}

void AppViewModel::requestNotificationPermission() {
  m_notificationCenter.requestAuthorization(
      [self = QPointer<AppViewModel>(this)](NotificationAuthorization answer) {
        if (!self) return;
        const bool granted = answer == NotificationAuthorization::granted;
        self->m_logger.event("notify.permission", {{"granted", granted ? 1 : 0}});
        // A refusal goes back through setNotifications(false). That stores false and does not ask
        // again, because the request only follows true.
        if (!granted) self->setNotifications(false);
      });
}

}  // namespace zorvan::shell
