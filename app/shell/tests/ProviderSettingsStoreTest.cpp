/*
 * Tests ProviderSettingsStore over in-memory preferences. It reads the "order", "sort",
 * "visibleOnly" and "hidden" keys when constructed, and writeCount shows whether it wrote anything
 * back. It sorts, filters and counts a provider catalog. Order changes go through moveProviders,
 * resetOrder or setOrder. The first two keep a single snapshot that undoOrderChange, or a
 * QUndoStack entry from registerOrderUndo, can restore once.
 */
#include <gtest/gtest.h>

#include <QUndoStack>

#include "app/shell/preferences/ProviderSettingsStore.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/tests/TestMain.h"

namespace zorvan::shell {
namespace {

using contracts::AppLanguage;

// The eight default ids in default order; a stored order must be a permutation of them.
const QStringList kDefault{"profiles", "privacy", "extensions",  "certificates",
                           "disk",     "agents",  "preferences", "history"};

// The default providers with display names in the given language, as the store is handed them.
std::vector<Provider> catalogIn(AppLanguage language) {
  return providerCatalog(defaultProviderIds(), defaultProviderIcons(),
                         contracts::AuditStrings::values(), language);
}

QStringList idsOf(const std::vector<Provider>& providers) {
  QStringList ids;
  for (const Provider& provider : providers) ids.append(provider.id);
  return ids;
}

// Moves the first entry to the end; serves both as another valid order and as a stale expectation.
QStringList rotated(QStringList list) {
  list.move(0, list.size() - 1);
  return list;
}

// A stored order is taken only if it holds exactly the eight known ids once each; a QVariantList
// read from disk counts like a QStringList. An accepted order is written back once as a text list.
// Anything else yields the default and leaves the stored value untouched.
TEST(ProviderSettingsStore, TakesAStoredOrderOnlyWhenItIsAPermutationOfTheEight) {
  const QStringList reversed(kDefault.rbegin(), kDefault.rend());
  struct Case {
    const char* name;
    QVariant stored;
    QStringList order;
    bool writtenBack;
  };
  for (const Case& c : std::vector<Case>{
           {"permutation", reversed, reversed, true},
           {"from disk", QVariantList(reversed.begin(), reversed.end()), reversed, true},
           {"seven", kDefault.mid(1), kDefault, false},
           {"duplicate", kDefault.mid(1) + QStringList{"privacy"}, kDefault, false},
           {"unknown", kDefault.mid(1) + QStringList{"network"}, kDefault, false},
           {"nine", kDefault + QStringList{"network"}, kDefault, false},
           {"not a list", QString("profiles"), kDefault, false},
           {"not texts", QVariantList{"profiles", 1}, kDefault, false},
       }) {
    MemoryPreferences preferences({{"order", c.stored}});
    const ProviderSettingsStore store(preferences);
    EXPECT_EQ(store.order(), c.order) << c.name;
    EXPECT_EQ(preferences.writeCount(), c.writtenBack ? 1 : 0) << c.name;
    // Ignored values stay as they were.
    EXPECT_EQ(preferences.values().value("order"), c.writtenBack ? QVariant(c.order) : c.stored)
        << c.name;
  }
}

// Switches take more than booleans here: the text "YES" and the number 1 both read as on. Hidden
// ids keep unknown ones such as "gone", and no undo snapshot exists at start.
TEST(ProviderSettingsStore, StartsFromTheStoredSwitchesAndHiddenSet) {
  MemoryPreferences preferences(
      {{"sort", QString("YES")}, {"visibleOnly", 1}, {"hidden", QVariantList{"disk", "gone"}}});
  const ProviderSettingsStore store(preferences);
  EXPECT_TRUE(store.providersSortedAlphabetically());
  EXPECT_TRUE(store.providersEnabledOnly());
  EXPECT_EQ(store.hidden(), (std::set<QString>{"disk", "gone"}));
  EXPECT_FALSE(store.providerOrderUndo());

  MemoryPreferences none;
  const ProviderSettingsStore fresh(none);
  EXPECT_FALSE(fresh.providersSortedAlphabetically());
  EXPECT_FALSE(fresh.providersEnabledOnly());
  EXPECT_TRUE(fresh.hidden().empty());
  EXPECT_EQ(fresh.order(), kDefault);
}

// Hiding is refused when no known provider would remain shown, and unknown hidden ids don't count.
// With seven known hidden, hiding "history" changes nothing; with six, hiding "preferences" is
// allowed since "history" stays shown. Showing always succeeds.
TEST(ProviderSettingsStore, KeepsOneKnownProviderShownAndWritesHiddenSorted) {
  const QStringList sevenKnown = kDefault.mid(0, 7);  // all but "history"
  struct Case {
    const char* name;
    QStringList hidden;
    QString id;
    bool enabled;
    QStringList after;
  };
  for (const Case& c : std::vector<Case>{
           {"the last one", sevenKnown, "history", false, sevenKnown},
           {"unknown ones do not count",
            {"old1", "old2", "disk"},
            "agents",
            false,
            {"agents", "disk", "old1", "old2"}},
           {"six known and two unknown", kDefault.mid(0, 6) + QStringList{"old1", "old2"},
            "preferences", false, kDefault.mid(0, 7) + QStringList{"old1", "old2"}},
           {"showing always works", sevenKnown, "disk", true,
            QStringList{"agents", "certificates", "extensions", "preferences", "privacy",
                        "profiles"}},
           {"showing a shown one", {}, "disk", true, {}},
       }) {
    MemoryPreferences preferences({{"hidden", c.hidden}});
    ProviderSettingsStore store(preferences);
    store.setEnabled(c.id, c.enabled);
    QStringList expected = c.after;
    // The store keeps hidden ids sorted, so the case's list is sorted before comparing.
    expected.sort();
    EXPECT_EQ(QStringList(store.hidden().begin(), store.hidden().end()), expected) << c.name;
    if (preferences.writeCount() > 0) {
      EXPECT_EQ(preferences.textList("hidden"), expected) << c.name;
    }
  }
}

// Names compare regardless of case and accents, and digit runs by value, so "Apple" precedes
// "Ärger" and "check 2" precedes "Check 10"; "Apple" and "apple" keep their given order.
TEST(ProviderSettingsStore, SortsAlphabeticallyWithHiddenLast) {
  const std::vector<Provider> providers{
      {"a", "かさ", ""},   {"b", "Check 10", ""}, {"c", "Bär", ""},
      {"d", "アプリ", ""}, {"e", "check 2", ""},  {"f", "Ärger", ""},
      {"g", "Aaron", ""},  {"h", "Apple", ""},    {"i", "apple", ""},
  };
  MemoryPreferences preferences({{"sort", true}, {"hidden", QStringList{"g", "c"}}});
  const ProviderSettingsStore store(preferences);
  // Equal names keep their given order; hidden ones follow, sorted among themselves.
  EXPECT_EQ(idsOf(store.orderedProviders(providers)),
            (QStringList{"h", "i", "f", "e", "b", "d", "a", "g", "c"}));

  // Under a stored custom order, ids absent from the given list are skipped, a repeated id keeps
  // its first entry, and ids outside the order are dropped.
  MemoryPreferences custom({{"order", QStringList(kDefault.rbegin(), kDefault.rend())}});
  const ProviderSettingsStore byOrder(custom);
  std::vector<Provider> given = catalogIn(AppLanguage::english);
  given.erase(given.begin() + 2);                        // no "extensions"
  given.push_back({"history", "Second history", ""});    // only the first counts
  given.push_back({"network", "Not in the order", ""});  // left out
  EXPECT_EQ(idsOf(byOrder.orderedProviders(given)),
            (QStringList{"history", "preferences", "agents", "disk", "certificates", "privacy",
                         "profiles"}));
  EXPECT_EQ(byOrder.orderedProviders(given).front().displayName, "History");
}

// The query splits on whitespace, and every word must occur, ignoring case, in the id or the
// display name of the catalog's language; a blank query keeps all. Hidden providers drop out only
// when visibleOnly is on.
TEST(ProviderSettingsStore, FiltersByEveryWordInIdentifierOrName) {
  struct Case {
    const char* query;
    AppLanguage language;
    bool enabledOnly;
    QStringList hidden;
    QStringList expected;
  };
  for (const Case& c : std::vector<Case>{
           {"", AppLanguage::english, false, {}, kDefault},
           {" \t ", AppLanguage::english, false, {}, kDefault},
           {"DISK device", AppLanguage::english, false, {}, {"disk"}},
           {"disk privacy", AppLanguage::english, false, {}, {}},
           {"priv", AppLanguage::english, false, {}, {"privacy"}},
           {"es", AppLanguage::english, false, {}, {"profiles", "certificates", "preferences"}},
           {"disk GERÄT", AppLanguage::german, false, {}, {"disk"}},
           {"verl", AppLanguage::german, false, {}, {"history"}},
           {"seal", AppLanguage::english, false, {}, {}},  // icons are not searched
           {"hist", AppLanguage::english, true, {"history"}, {}},
           {"",
            AppLanguage::english,
            true,
            {"history", "disk"},
            {"profiles", "privacy", "extensions", "certificates", "agents", "preferences"}},
           {"hist", AppLanguage::english, false, {"history"}, {"history"}},
       }) {
    MemoryPreferences preferences({{"visibleOnly", c.enabledOnly}, {"hidden", c.hidden}});
    const ProviderSettingsStore store(preferences);
    EXPECT_EQ(idsOf(store.filteredProviders(catalogIn(c.language), c.query)), c.expected)
        << c.query;
  }
}

// Eight providers minus "disk" and "history" gives 6; "gone" isn't in the catalog, and an empty
// catalog gives 0.
TEST(ProviderSettingsStore, CountsTheShownProviders) {
  MemoryPreferences preferences({{"hidden", QStringList{"disk", "history", "gone"}}});
  const ProviderSettingsStore store(preferences);
  EXPECT_EQ(store.enabledProviderCount(catalogIn(AppLanguage::english)), 6);
  EXPECT_EQ(store.enabledProviderCount({}), 0);
}

// Moves behave like a list drag: the entries at the given offsets come out and go in before the
// target index of the unchanged list, so {1, 6} to 4 gives d0 d2 d3 d1 d6 d4 d5 d7. No-op, empty,
// out-of-range or stale moves are refused without a write or snapshot.
TEST(ProviderSettingsStore, MovesLikeAListAndRefusesStaleOrOutOfRangeMoves) {
  struct Case {
    const char* name;
    bool staleExpected;
    std::set<int> from;
    int to;
    QStringList after;  // empty: refused, nothing changed
  };
  const QStringList& d = kDefault;
  for (const Case& c : std::vector<Case>{
           {"down", false, {0}, 2, {d[1], d[0], d[2], d[3], d[4], d[5], d[6], d[7]}},
           {"to the end", false, {0, 1}, 8, d.mid(2) + d.mid(0, 2)},
           {"up", false, {7}, 0, QStringList{d[7]} + d.mid(0, 7)},
           {"apart", false, {1, 6}, 4, {d[0], d[2], d[3], d[1], d[6], d[4], d[5], d[7]}},
           {"before itself", false, {3}, 3, {}},
           {"before the next", false, {3}, 4, {}},
           {"nothing", false, {}, 2, {}},
           {"stale", true, {0}, 2, {}},
           {"offset past the end", false, {8}, 0, {}},
           {"negative offset", false, {-1}, 0, {}},
           {"target past the end", false, {0}, 9, {}},
           {"negative target", false, {0}, -1, {}},
       }) {
    MemoryPreferences preferences;
    ProviderSettingsStore store(preferences);
    // In the stale case the caller's view is rotated, so it no longer matches the store.
    const QStringList expected = c.staleExpected ? rotated(kDefault) : kDefault;
    const bool moved = store.moveProviders(expected, c.from, c.to);
    EXPECT_EQ(moved, !c.after.isEmpty()) << c.name;
    EXPECT_EQ(store.order(), moved ? c.after : kDefault) << c.name;
    EXPECT_EQ(store.providerOrderUndo().has_value(), moved) << c.name;
    EXPECT_EQ(preferences.writeCount(), moved ? 1 : 0) << c.name;
    if (moved) {
      EXPECT_EQ(preferences.textList("order"), c.after) << c.name;
      EXPECT_EQ(store.providerOrderUndo()->order, kDefault) << c.name;
    }
  }
}

// A refused move keeps the snapshot, while a reset replaces it with a new id holding the prior
// order, so the change is announced twice.
TEST(ProviderSettingsStore, EachMoveOrResetMakesANewSnapshot) {
  MemoryPreferences preferences;
  ProviderSettingsStore store(preferences);
  int announced = 0;
  QObject::connect(&store, &ProviderSettingsStore::providerOrderUndoChanged, [&] { ++announced; });
  ASSERT_TRUE(store.moveProviders(kDefault, {0}, 8));
  const QUuid first = store.providerOrderUndo()->id;
  EXPECT_FALSE(first.isNull());
  ASSERT_FALSE(store.moveProviders(kDefault, {0}, 8));  // stale now
  EXPECT_EQ(store.providerOrderUndo()->id, first);
  ASSERT_TRUE(store.resetOrder());
  EXPECT_NE(store.providerOrderUndo()->id, first);
  EXPECT_EQ(store.providerOrderUndo()->order, rotated(kDefault));
  EXPECT_EQ(announced, 2);
}

// undoOrderChange restores and stores the snapshot's order, then drops the snapshot, so it fails
// before any change and a second time.
TEST(ProviderSettingsStore, UndoFromTheNoticeRestoresOnce) {
  MemoryPreferences preferences;
  ProviderSettingsStore store(preferences);
  EXPECT_FALSE(store.undoOrderChange());
  ASSERT_TRUE(store.moveProviders(kDefault, {0}, 8));
  EXPECT_TRUE(store.undoOrderChange());
  EXPECT_EQ(store.order(), kDefault);
  EXPECT_EQ(preferences.textList("order"), kDefault);
  EXPECT_FALSE(store.providerOrderUndo());
  EXPECT_FALSE(store.undoOrderChange());
}

// Without a snapshot, or with a null stack, nothing is pushed, and pushing doesn't reapply the
// move. Undoing restores the order, consumes the snapshot and removes the entry, leaving nothing
// to redo.
TEST(ProviderSettingsStore, UndoThroughTheStackRunsOnceWithoutRedo) {
  MemoryPreferences preferences;
  ProviderSettingsStore store(preferences);
  QUndoStack stack;
  store.registerOrderUndo("Change Check Order", &stack);  // no snapshot yet
  EXPECT_EQ(stack.count(), 0);

  ASSERT_TRUE(store.moveProviders(kDefault, {0}, 8));
  store.registerOrderUndo("Change Check Order", nullptr);
  store.registerOrderUndo("Change Check Order", &stack);
  ASSERT_EQ(stack.count(), 1);
  EXPECT_EQ(store.order(), rotated(kDefault));  // pushing changed nothing
  EXPECT_EQ(stack.undoText(), "Change Check Order");

  stack.undo();
  EXPECT_EQ(store.order(), kDefault);
  EXPECT_EQ(preferences.textList("order"), kDefault);
  EXPECT_FALSE(store.providerOrderUndo());
  EXPECT_FALSE(stack.canRedo());
  EXPECT_EQ(stack.count(), 0);
}

// Undoing an entry whose store is gone has nothing to act on, and the entry is still removed.
TEST(ProviderSettingsStore, AnUndoOnTheStackOutlivingTheStoreDoesNothing) {
  QUndoStack stack;
  {
    MemoryPreferences preferences;
    ProviderSettingsStore store(preferences);
    ASSERT_TRUE(store.moveProviders(kDefault, {2}, 0));
    store.registerOrderUndo("Change Check Order", &stack);
  }
  stack.undo();
  EXPECT_EQ(stack.count(), 0);
}

// Reset writes the default and snapshots the previous order; at the default it is refused.
TEST(ProviderSettingsStore, ResetRestoresTheDefaultOrderUndoably) {
  MemoryPreferences preferences({{"order", rotated(kDefault)}});
  ProviderSettingsStore store(preferences);
  ASSERT_TRUE(store.resetOrder());
  EXPECT_EQ(store.order(), kDefault);
  EXPECT_EQ(preferences.textList("order"), kDefault);
  EXPECT_FALSE(store.resetOrder());
  EXPECT_TRUE(store.undoOrderChange());
  EXPECT_EQ(store.order(), rotated(kDefault));
}

// Setters write straight through, with hidden ids stored sorted. setOrder takes only a permutation
// of the eight and leaves no undo snapshot.
TEST(ProviderSettingsStore, DirectWritesPersistAndOrderMustStayAPermutation) {
  MemoryPreferences preferences;
  ProviderSettingsStore store(preferences);
  store.setProvidersSortedAlphabetically(true);
  store.setProvidersEnabledOnly(true);
  store.setHidden({"zeta", "alpha"});
  EXPECT_EQ(preferences.values().value("sort"), QVariant(true));
  EXPECT_EQ(preferences.values().value("visibleOnly"), QVariant(true));
  EXPECT_EQ(preferences.textList("hidden"), (QStringList{"alpha", "zeta"}));

  EXPECT_FALSE(store.setOrder(kDefault.mid(1)));
  EXPECT_FALSE(store.setOrder(kDefault.mid(1) + QStringList{"profiles", "profiles"}));
  EXPECT_EQ(store.order(), kDefault);
  EXPECT_TRUE(store.setOrder(rotated(kDefault)));
  EXPECT_EQ(preferences.textList("order"), rotated(kDefault));
  EXPECT_FALSE(store.providerOrderUndo());
}

}  // namespace
}  // namespace zorvan::shell
