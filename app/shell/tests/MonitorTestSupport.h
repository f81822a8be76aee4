#pragma once

// What the monitor tests share: a logger writing into its own folder with the events read back
// (and checked against the diagnostics allow-lists), and waiting on the event loop for something
// that real processes or the kernel bring about.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "auditcore/DiagnosticsLog.h"
#include "base/testing/TempFolder.h"
#include "contracts/AppLogger.h"

namespace zorvan::shell::testing {

// A wait for what real processes or the kernel bring about lasts as long as that takes on a busy
// machine under sanitizers: the test runner's time-out is what ends one that waits for what never
// comes, never the wait itself.
inline constexpr std::chrono::hours kPatience{1};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes = "x") {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  EXPECT_TRUE(out.good()) << path;
}

// Runs the event loop until `done` holds or `patience` has passed; whether it holds.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds patience = kPatience) {
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  // Wakes the waiting below now and then, so the clock is looked at without spinning.
  QTimer tick;
  tick.start(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Runs the event loop for `span`, to give what should not happen the chance to happen.
inline void spin(std::chrono::milliseconds span) {
  waitUntil([] { return false; }, span);
}

class TestEventLog {
 public:
  TestEventLog()
      : m_logger(
            m_folder.path(), [] { return std::int64_t{1}; }, [](auto) {}) {}

  contracts::AppLogger& logger() { return m_logger; }

  // Every event written so far, "run" left out of the metrics.
  std::vector<auditcore::DiagnosticsEntry> events() {
    m_logger.flush();
    std::vector<auditcore::DiagnosticsEntry> events;
    std::ifstream in(m_folder.path() / "events.log");
    for (std::string line; std::getline(in, line);) {
      auto entry = auditcore::decodeEventLine(line);
      if (!entry) {
        ADD_FAILURE() << "unreadable event line " << line;
        continue;
      }
      entry->metrics.erase("run");
      events.push_back(std::move(*entry));
    }
    return events;
  }

  std::vector<std::string> names() {
    std::vector<std::string> names;
    for (const auto& event : events()) names.push_back(event.code);
    return names;
  }

  // The events of one name, in order.
  std::vector<auditcore::DiagnosticsEntry> named(const std::string& name) {
    std::vector<auditcore::DiagnosticsEntry> found;
    for (auto& event : events()) {
      if (event.code == name) found.push_back(std::move(event));
    }
    return found;
  }

  // Each event the diagnostics document would keep whole: its name and every metric key admitted.
  void expectAllAdmitted() {
    for (const auto& event : events()) {
      EXPECT_TRUE(auditcore::isAllowedEventCode(event.code)) << event.code;
      for (const auto& [key, value] : event.metrics) {
        EXPECT_TRUE(auditcore::isAllowedMetricKey(key)) << event.code << " " << key;
      }
    }
  }

 private:
  zorvan::testing::TempFolder m_folder;
  contracts::AppLogger m_logger;
};

}  // namespace zorvan::shell::testing
