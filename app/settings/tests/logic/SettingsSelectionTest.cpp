#include <gtest/gtest.h>

#include "app/settings/logic/SettingsSelection.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/shell/testing/MemoryPreferences.h"

namespace zorvan::settings {
namespace {

const QString kKey = QString::fromLatin1(SettingsSelection::kStorageKey);
const QSet<QString> kKnownIds{"profiles", "privacy", "disk"};

using Panes = std::vector<SettingsPane>;

TEST(SettingsSelection, StartsAtTheStoredPaneWithoutWriting) {
  struct Case {
    QVariant stored;  // invalid: nothing stored
    SettingsPane pane;
  };
  for (const Case& c : std::vector<Case>{
           {QVariant(), SettingsPane::general()},
           {QVariant(QString("updates")), SettingsPane::updates()},
           {QVariant(QString("provider:disk")), SettingsPane::provider("disk")},
           {QVariant(QString("provider:nope")), SettingsPane::general()},
           {QVariant(QString("Privacy")), SettingsPane::general()},
           // A value of another type is no stored pane.
           {QVariant(42.0), SettingsPane::general()},
           {QVariant(QStringList{"about"}), SettingsPane::general()},
       }) {
    QMap<QString, QVariant> values;
    if (c.stored.isValid()) values.insert(kKey, c.stored);
    shell::MemoryPreferences preferences(values);
    const SettingsSelection selection(preferences, kKnownIds);
    EXPECT_EQ(selection.pane(), c.pane) << c.stored.toString().toStdString();
    EXPECT_TRUE(selection.backStack().empty());
    EXPECT_TRUE(selection.forwardStack().empty());
    EXPECT_EQ(preferences.writeCount(), 0);
    // The undecodable value stays until a change overwrites it.
    EXPECT_EQ(preferences.values().value(kKey), c.stored);
  }
}

TEST(SettingsSelection, KeepsBackAndForwardHistoryAndStoresEveryChange) {
  shell::MemoryPreferences preferences;
  SettingsSelection selection(preferences, kKnownIds);
  int paneSignals = 0;
  QObject::connect(&selection, &SettingsSelection::paneChanged, [&] { ++paneSignals; });

  selection.select(SettingsPane::appearance());
  selection.select(SettingsPane::updates());
  selection.goBack();
  EXPECT_EQ(preferences.values().value(kKey), "appearance");  // going back stores the pane
  selection.goBack();
  EXPECT_EQ(selection.pane(), SettingsPane::general());
  EXPECT_EQ(selection.backStack(), Panes{});
  EXPECT_EQ(selection.forwardStack(), (Panes{SettingsPane::updates(), SettingsPane::appearance()}));
  EXPECT_EQ(preferences.values().value(kKey), "general");

  selection.goForward();
  EXPECT_EQ(selection.pane(), SettingsPane::appearance());
  EXPECT_EQ(selection.backStack(), Panes{SettingsPane::general()});
  EXPECT_EQ(selection.forwardStack(), Panes{SettingsPane::updates()});

  selection.select(SettingsPane::about());
  EXPECT_EQ(selection.forwardStack(), Panes{});
  EXPECT_EQ(selection.backStack(), (Panes{SettingsPane::general(), SettingsPane::appearance()}));
  EXPECT_EQ(preferences.values().value(kKey), "about");
  EXPECT_EQ(paneSignals, 6);
  EXPECT_EQ(preferences.writeCount(), 6);
}

TEST(SettingsSelection, ReselectingAndEmptyStacksChangeNothing) {
  shell::MemoryPreferences preferences({{kKey, QString("provider:privacy")}});
  SettingsSelection selection(preferences, kKnownIds);
  int signalCount = 0;
  QObject::connect(&selection, &SettingsSelection::paneChanged, [&] { ++signalCount; });
  QObject::connect(&selection, &SettingsSelection::historyChanged, [&] { ++signalCount; });

  selection.goBack();
  selection.goForward();
  selection.select(SettingsPane::provider("privacy"));
  EXPECT_EQ(selection.pane(), SettingsPane::provider("privacy"));
  EXPECT_TRUE(selection.backStack().empty());
  EXPECT_TRUE(selection.forwardStack().empty());
  EXPECT_EQ(preferences.writeCount(), 0);
  EXPECT_EQ(signalCount, 0);

  selection.select(SettingsPane::general());
  selection.select(SettingsPane::general());
  EXPECT_EQ(selection.backStack(), Panes{SettingsPane::provider("privacy")});
  EXPECT_EQ(preferences.writeCount(), 1);
}

}  // namespace
}  // namespace zorvan::settings
