/*
 * Stands in for the updater framework. The calls made by the code under test are recorded (the
 * automatic-check flag, start and check counts), and the queries return values the test sets
 * beforehand. delegate() hands back the delegate given at construction, so a test can answer as
 * the framework would.
 */
#pragma once

#include <QDateTime>
#include <optional>
#include <utility>

#include "app/shell/platform/UpdateFramework.h"

namespace zorvan::shell {

// The fake for tests: records the calls and hands the test the delegate to answer through.
class FakeUpdateFramework final : public UpdateFramework {
 public:
  explicit FakeUpdateFramework(UpdaterDelegate& delegate) : m_delegate(delegate) {}

  void setAutomaticallyChecksForUpdates(bool on) override { m_automatic = on; }
  bool canCheckForUpdates() const override { return m_canCheck; }
  std::optional<QDateTime> lastUpdateCheckDate() const override { return m_lastCheck; }
  void startUpdater() override { ++m_starts; }
  void checkForUpdates() override { ++m_checks; }

  UpdaterDelegate& delegate() { return m_delegate; }
  std::optional<bool> automatic() const { return m_automatic; }
  int starts() const { return m_starts; }
  int checks() const { return m_checks; }
  void setCanCheck(bool can) { m_canCheck = can; }
  void setLastCheck(std::optional<QDateTime> when) { m_lastCheck = std::move(when); }

 private:
  UpdaterDelegate& m_delegate;
  // Empty until setAutomaticallyChecksForUpdates() is called, so a test can tell "never set" from
  // false.
  std::optional<bool> m_automatic;
  // Checking is allowed unless the test says otherwise.
  bool m_canCheck = true;
  std::optional<QDateTime> m_lastCheck;
  int m_starts = 0;
  int m_checks = 0;
};

}  // namespace zorvan::shell
