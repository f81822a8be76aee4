// The view model over the real audit service and this build's worker, in a temporary home: the
// start scan, a file event that rescans and records a change, and quitting in the middle of a
// scan.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "app/shell/platform/BootTimeScheduler.h"
#include "app/shell/platform/InotifyEventStream.h"
#include "app/shell/tests/ViewModelTestSupport.h"
#include "app/shell/viewmodel/AuditServiceBackend.h"
#include "base/testing/ProcessChecks.h"
#include "base/testing/TempFolder.h"

namespace zorvan::shell {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr const char* kHome = "/Users/tester";

class ViewModelEndToEndTest : public ::testing::Test {
 protected:
  ViewModelEndToEndTest() {
    // Automatic rule refreshes would go to the network.
    m_fakes.updates.setAutomaticallyChecksForUpdates(false);
    fs::create_directories(home() / "Library/LaunchAgents");
  }

  fs::path home() const { return m_root.path() / "root" / fs::path(kHome).relative_path(); }

  std::unique_ptr<AppViewModel> make(const fs::path& worker) {
    auditcore::AuditService::Options options;
    options.executable = worker;
    options.directory = m_root.path() / "data";
    options.home = home().string();
    options.adminTrust = std::make_shared<auditcore::FixedAdminTrustSource>(
        auditcore::AdminTrustRead{0, std::vector<auditcore::CertificateTrustSettings>{}});
    // A busy machine under sanitizers must not meet the watchdog: this test is not about it.
    options.workerTimeout = std::chrono::hours(1);
    options.workerGrace = milliseconds(500);
    auto backend = std::make_unique<AuditServiceBackend>(
        std::make_unique<auditcore::AuditService>(options, m_log.logger()));
    auto monitor = std::make_unique<ChangeMonitor>(m_streams, m_scheduler, m_log.logger(), kHome);
    auto stream = std::make_unique<ActivityMonitor>(m_scheduler, m_log.logger());
    return std::make_unique<AppViewModel>(m_fakes.dependencies(
        m_sleepClock, std::move(backend), std::move(monitor), std::move(stream)));
  }

  zorvan::testing::TempFolder m_root;
  testing::TestEventLog m_log;
  testing::ViewModelFakes m_fakes{m_log.logger()};
  QtScheduler m_scheduler;
  BootTimeScheduler m_sleepClock;
  InotifyEventStreams m_streams{m_scheduler, InotifyOptions{(m_root.path() / "root").string()}};
};

TEST_F(ViewModelEndToEndTest, StartScansAndAnAgentWrittenLaterIsScannedAndRecordedAsAdded) {
  auto model = make(ZORVAN_CORE_BINARY);
  model->start();
  ASSERT_TRUE(testing::waitUntil([&] { return !model->scanning(); }));
  ASSERT_EQ(m_log.named("scan.begin.start").size(), 1u) << ::testing::PrintToString(m_log.names());
  EXPECT_EQ(model->snapshot().probes().size(), 15u);
  EXPECT_FALSE(model->installation().empty());
  EXPECT_FALSE(model->failure());
  EXPECT_EQ(m_log.named("scan.end.unknown").size(), 1u);

  std::ofstream(home() / "Library/LaunchAgents/com.example.helper.plist")
      << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>Label</key><string>com.example.helper</string>
<key>ProgramArguments</key><array><string>/usr/local/bin/helper</string></array>
</dict></plist>
)";
  const auto added = [&] {
    return std::any_of(model->events().begin(), model->events().end(), [](const auto& event) {
      return event.action == "added" && event.kind == "launchAgent";
    });
  };
  ASSERT_TRUE(testing::waitUntil(added)) << ::testing::PrintToString(m_log.names());
  EXPECT_GE(m_log.named("scan.begin.event").size(), 1u);
  EXPECT_EQ(model->count("extensions"), 1);
  m_log.expectAllAdmitted();
}

TEST_F(ViewModelEndToEndTest, QuittingInTheMiddleOfAScanLeavesNoWorkerBehind) {
  // A worker that announces itself and then never answers.
  const fs::path pidFile = m_root.path() / "worker.pid";
  const fs::path worker =
      m_root.write("slow-worker",
                   "#!/bin/sh\necho $$ > '" + pidFile.string() + "'\nexec /bin/sleep 600\n", 0700);
  auto model = make(worker);
  model->start();
  pid_t pid = 0;
  ASSERT_TRUE(testing::waitUntil([&] {
    std::ifstream in(pidFile);
    return static_cast<bool>(in >> pid) && pid > 0;
  }));
  ASSERT_TRUE(model->scanning());

  const auto quitting = std::chrono::steady_clock::now();
  model->setActive(false);
  model->setStopped();
  model.reset();
  // Terminated at once by the stop request, well within the service's grace periods.
  EXPECT_LT(zorvan::testing::secondsSince(quitting), 5.0);
  EXPECT_TRUE(zorvan::testing::reaped(pid));
  EXPECT_NE(::kill(pid, 0), 0);
}

}  // namespace
}  // namespace zorvan::shell
