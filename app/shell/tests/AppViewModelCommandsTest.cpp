// The user's commands: clearing the history, exports and saving, counts, the notification switch.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/shell/tests/ViewModelTestSupport.h"
#include "base/testing/TempFolder.h"

namespace zorvan::shell {
namespace {

namespace fs = std::filesystem;
using testing::change;
using testing::probe;
using testing::result;
using testing::row;

// Fixture for the user's commands; readBack returns a file's whole content as raw bytes, so exact
// output can be compared.
class CommandTest : public testing::ViewModelTest {
 protected:
  std::string readBack(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  zorvan::testing::TempFolder m_folder;
};

// Sets the process umask for a scope and restores the previous one on destruction, so one test's
// mask does not leak into the next.
class UmaskScope {
 public:
  // umask returns the mask it replaces, which is what the destructor puts back.
  explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) {}
  ~UmaskScope() { ::umask(m_old); }

 private:
  mode_t m_old;
};

TEST_F(CommandTest, ClearingTheHistoryEmptiesTheStateThenRescansOrReportsItsFailure) {
  auto first = result({probe("profiles", {row("profiles", "profile", "P", std::string(32, 'a'))})});
  first.history = {change("added", 1)};

  // While a scan runs: nothing at all.
  started(first);
  // This manual scan is still pending, so the clear request that follows must be ignored entirely.
  model().runScan({}, "manual");
  model().clearHistory();
  EXPECT_EQ(m_backend->clears(), 0);
  m_backend->completeScan(first);

  // Success: the empty state first, then the "reset" scan.
  model().clearHistory();
  // The clear is pending here and the old state is still visible; nothing is emptied before the
  // backend answers.
  ASSERT_EQ(m_backend->pendingClears(), 1u);
  EXPECT_FALSE(model().snapshot().probes().empty());
  m_backend->completeClear(std::monostate{});
  EXPECT_TRUE(model().snapshot().probes().empty());
  // An emptied state reports the initial rule version rules-0 until the reset scan completes.
  EXPECT_EQ(model().snapshot().ruleVersion(), "rules-0");
  EXPECT_TRUE(model().events().empty());
  EXPECT_TRUE(model().visibleNames().empty());
  EXPECT_EQ(reasons().back(), "reset");
  m_backend->completeScan(first);
  EXPECT_FALSE(model().failure());

  // Failure: failure set, the state kept.
  model().clearHistory();
  // A failed clear keeps the events and sets the failure flag, and the last scan reason is still
  // the earlier reset.
  m_backend->completeClear(
      ScanBackend::ClearOutcome::failure(auditcore::AuditFailure::database(5)));
  EXPECT_TRUE(model().failure());
  EXPECT_EQ(model().events(), first.history);
  EXPECT_EQ(m_log.named("history.clear_failed").size(), 1u);
  EXPECT_EQ(reasons().back(), "reset");
  m_log.expectAllAdmitted();
}

TEST_F(CommandTest, ExportsProposeTheirNamesAndTypes) {
  started();
  model().exportReport(7, true);
  model().exportReport(30, false);
  model().exportDiagnostics();
  model().setDeep(true);  // after the call: the document keeps the state of the call
  // The save panels appear asynchronously, so the test waits until all three requests are shown,
  // in call order.
  ASSERT_TRUE(testing::waitUntil([&] { return m_savePanel.shown().size() == 3; }));
  EXPECT_EQ(m_savePanel.shown()[0].proposedName, "Zorvan.md");
  EXPECT_EQ(m_savePanel.shown()[0].type, ContentType::markdown());
  EXPECT_EQ(m_savePanel.shown()[1].proposedName, "Zorvan.json");
  EXPECT_EQ(m_savePanel.shown()[1].type, ContentType::json());
  EXPECT_EQ(m_savePanel.shown()[2].proposedName, "Zorvan-diagnostics.json");
  EXPECT_EQ(m_savePanel.shown()[2].type, ContentType::json());

  // Each answer goes to the oldest open panel, so the names match the order of the export calls.
  for (const char* name : {"report.md", "report.json", "diagnostics.json"}) {
    ASSERT_TRUE(m_savePanel.answer(m_folder / name));
  }
  // The Markdown report must begin with a heading marker at position 0.
  EXPECT_EQ(readBack(m_folder / "report.md").rfind("#", 0), 0u);
  EXPECT_TRUE(nlohmann::json::accept(readBack(m_folder / "report.json")));
  const auto diagnostics = nlohmann::json::parse(readBack(m_folder / "diagnostics.json"));
  EXPECT_EQ(diagnostics.at("deep"), false);
  const auto exported = m_log.named("diagnostics.export");
  ASSERT_EQ(exported.size(), 1u);
  // The export logs its own event with a build metric before the document is written.
  EXPECT_TRUE(exported[0].metrics.count("build"));
  // The event was in the log before the document read it.
  EXPECT_NE(diagnostics.at("events").dump().find("diagnostics.export"), std::string::npos);
  EXPECT_TRUE(m_errors.shown().empty());
}

TEST_F(CommandTest, ASavedFileIsPrivateWhateverTheUmaskAndReplacesAnOlderOne) {
  // With mask 0 a file made with default permissions would be readable by everyone, so only
  // explicit modes can give 0600.
  const UmaskScope open(0);
  // An older world-readable file must be replaced, not kept with its 0644 mode.
  const fs::path target = m_folder.write("export.json", "old", 0644);
  model().save("{\"new\":true}", "Zorvan.json", ContentType::json());
  ASSERT_TRUE(m_savePanel.answer(target));
  EXPECT_EQ(readBack(target), "{\"new\":true}");
  struct stat facts {};
  ASSERT_EQ(::stat(target.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 0600u);
  // A single entry in the folder means no temporary or backup file was left next to the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), {}), 1);
  EXPECT_TRUE(m_errors.shown().empty());
}

TEST_F(CommandTest, CancelWritesNothingAndAFailedWriteShowsItsErrorAndLeavesNothing) {
  model().save("data", "Zorvan.json", ContentType::json());
  // Answering with no path is a cancel: nothing is written and no error appears.
  ASSERT_TRUE(m_savePanel.answer(std::nullopt));
  EXPECT_TRUE(fs::is_empty(m_folder.path()));
  EXPECT_TRUE(m_errors.shown().empty());

  // A regular file used as a folder makes the write fail with not_a_directory.
  const fs::path blocker = m_folder.write("file", "x");
  struct Case {
    fs::path target;
    std::errc error;
  };
  std::vector<Case> cases = {
      {m_folder / "missing" / "Zorvan.json", std::errc::no_such_file_or_directory},
      {blocker / "Zorvan.json", std::errc::not_a_directory}};
  // A folder without write permission stops everyone but the superuser.
  const fs::path locked = m_folder / "locked";
  fs::create_directory(locked);
  ::chmod(locked.c_str(), 0500);
  // The superuser ignores the 0500 mode, so that case is only checked for other users.
  if (::geteuid() != 0) cases.push_back({locked / "Zorvan.json", std::errc::permission_denied});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto shown = m_errors.shown().size();
    model().save("data", "Zorvan.json", ContentType::json());
    ASSERT_TRUE(m_savePanel.answer(c.target));
    // Each failed save shows exactly one error whose text is the system message for its error
    // code.
    ASSERT_EQ(m_errors.shown().size(), shown + 1);
    EXPECT_EQ(m_errors.shown().back(),
              QString::fromStdString(std::make_error_code(c.error).message()));
  }
  // Only the blocker file and the locked folder remain; no partial file is left by a failed write.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), {}), 2);  // as they were
  EXPECT_TRUE(fs::is_empty(locked));
  ::chmod(locked.c_str(), 0700);
}

TEST_F(CommandTest, CountsFollowTheCheckKind) {
  auto r = result(
      {probe("profiles", {row("profiles", "profile", "A", std::string(32, '1')),
                          row("profiles", "payload", "B", std::string(32, '2'))}),
       probe("certificates", {row("certificates", "rootCA", "C", std::string(32, '3')),
                              row("certificates", "profile", "D", std::string(32, '4'))}),
       probe("enrollment", {row("management", "enrollment", "E", std::string(32, '5'), "yes"),
                            row("management", "dep", "F", std::string(32, '6'), "yes"),
                            row("management", "mdm", "G", std::string(32, '7'))})});
  // The history count includes the observed change, so it is 3.
  r.history = {change("added", 1), change("removed", 1), change("observed", 0)};
  started(r);
  const std::vector<std::pair<QString, int>> cases = {
      {"history", 3}, {"profiles", 2}, {"certificates", 2}, {"management", 1}, {"network", 0}};
  for (const auto& [check, expected] : cases)
    EXPECT_EQ(model().count(check), expected) << check.toStdString();
  model().setActive(false);
  // An inactive model reports 0 even though the history is still there.
  EXPECT_EQ(model().count("history"), 0);
}

TEST_F(CommandTest, RefusedOrFailedPermissionTurnsNotificationsBackOff) {
  struct Case {
    NotificationAuthorization answer;
    bool stays;
  };
  for (const auto& c : {Case{NotificationAuthorization::granted, true},
                        Case{NotificationAuthorization::denied, false},
                        Case{NotificationAuthorization::failed, false}}) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    m_center.setAuthorization(c.answer);
    const auto asked = m_center.authorizationRequests();
    const auto logged = m_log.named("notify.permission").size();
    model().setNotifications(true);
    // The preference is written as on at once, before the permission answer arrives.
    EXPECT_EQ(m_preferences.values().value("notify"), QVariant(true));
    ASSERT_TRUE(
        testing::waitUntil([&] { return m_log.named("notify.permission").size() == logged + 1; }));
    // The answer is logged as granted 1 or 0; denied and failed both turn the switch and the
    // stored preference back off.
    EXPECT_EQ(m_log.named("notify.permission").back().metrics.at("granted"), c.stays ? 1 : 0);
    EXPECT_EQ(model().notifications(), c.stays);
    EXPECT_EQ(m_preferences.values().value("notify"), QVariant(c.stays));
    EXPECT_EQ(m_center.authorizationRequests(), asked + 1);
  }
  // Every switch-on asks again, also when already on.
  m_center.setAuthorization(NotificationAuthorization::granted);
  const auto asked = m_center.authorizationRequests();
  model().setNotifications(true);
  model().setNotifications(true);
  // Two switch-ons while already on still make two permission requests.
  ASSERT_TRUE(testing::waitUntil([&] { return m_center.authorizationRequests() == asked + 2; }));
  m_log.expectAllAdmitted();
}

TEST_F(CommandTest, TheFullDiskAccessLinkIsUnavailableHere) {
  EXPECT_FALSE(model().fullDiskAccessAvailable());
  // The Qt property reads the same value as the method.
  EXPECT_FALSE(model().property("fullDiskAccessAvailable").toBool());
  model().openFullDiskAccessSettings();
  // Opening the settings while unavailable opens no URL.
  EXPECT_TRUE(m_urls.opened().isEmpty());
}

}  // namespace
}  // namespace zorvan::shell
