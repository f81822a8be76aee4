#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/panel/logic/MainPanelState.h"

namespace zorvan::panel {
namespace {

using Tabs = std::vector<PanelTab>;
using enum PanelTab;

const Tabs kAllTabs = {overview, policies, access, activity, security, history};

// A logger in its own folder, and the "panel.tab" sections it wrote.
struct TabLog {
  QTemporaryDir folder;
  contracts::AppLogger logger{folder.path().toStdString(), [] { return std::int64_t{1}; },
                              [](std::string_view) {}};

  std::vector<std::int64_t> sections() {
    logger.flush();
    std::vector<std::int64_t> found;
    std::ifstream lines(folder.filePath("events.log").toStdString());
    for (std::string line; std::getline(lines, line);) {
      const auto event = nlohmann::json::parse(line);
      EXPECT_EQ(event["code"], "panel.tab");
      found.push_back(event["metrics"]["section"]);
    }
    return found;
  }
};

TEST(MainPanelState, SelectTakesOnlyTabsOfTheBarAndLogsTheCaseIndex) {
  TabLog log;
  MainPanelState state(overview, log.logger);
  const Tabs bar = {overview, history, security};
  EXPECT_TRUE(state.select(history, std::nullopt, bar));
  EXPECT_EQ(state.selected(), history);
  EXPECT_EQ(state.revision(), 1);
  // A second tap on the selected tab is a new selection.
  EXPECT_TRUE(state.select(history, std::nullopt, bar));
  EXPECT_EQ(state.revision(), 2);
  EXPECT_TRUE(state.select(security, QStringLiteral("disk"), bar));
  EXPECT_EQ(state.focusCategory(), "disk");
  EXPECT_FALSE(state.select(access, QStringLiteral("privacy"), bar));
  EXPECT_EQ(state.selected(), security);
  EXPECT_EQ(state.focusCategory(), "disk");
  EXPECT_EQ(state.revision(), 3);
  EXPECT_TRUE(state.select(overview, std::nullopt, bar));
  EXPECT_EQ(state.focusCategory(), std::nullopt);
  EXPECT_EQ(log.sections(), (std::vector<std::int64_t>{5, 5, 4, 0}));
}

TEST(MainPanelState, OpenProviderSelectsTheChecksTabWithItAsFocus) {
  struct Case {
    const char* check;
    Tabs bar;
    PanelTab selected;
    std::optional<QString> focus;
    int revision;
  };
  const std::vector<Case> cases = {
      {"privacy", kAllTabs, access, QStringLiteral("privacy"), 1},
      {"security", kAllTabs, security, std::nullopt, 1},
      {"disk", kAllTabs, security, QStringLiteral("disk"), 1},
      {"agents", kAllTabs, activity, QStringLiteral("agents"), 1},
      {"privacy", {overview, security}, overview, std::nullopt, 0},
      {"mystery", {overview, security}, overview, QStringLiteral("mystery"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check);
    TabLog log;
    MainPanelState state(overview, log.logger);
    state.openProvider(QString::fromLatin1(c.check), c.bar);
    EXPECT_EQ(state.selected(), c.selected);
    EXPECT_EQ(state.focusCategory(), c.focus);
    EXPECT_EQ(state.revision(), c.revision);
  }
}

TEST(MainPanelState, LosingTheSelectedTabFallsBackToTheOverviewQuietly) {
  TabLog log;
  MainPanelState state(overview, log.logger);
  ASSERT_TRUE(state.openProvider(QStringLiteral("privacy"), kAllTabs));
  EXPECT_FALSE(state.followTabs(kAllTabs));
  EXPECT_EQ(state.selected(), access);
  EXPECT_TRUE(state.followTabs({overview, policies}));
  EXPECT_EQ(state.selected(), overview);
  EXPECT_EQ(state.focusCategory(), "privacy");
  EXPECT_EQ(state.revision(), 1);
  ASSERT_TRUE(state.select(policies, std::nullopt, {overview, policies}));
  EXPECT_EQ(state.revision(), 2);
  EXPECT_EQ(log.sections(), (std::vector<std::int64_t>{2, 1}));
}

}  // namespace
}  // namespace zorvan::panel
