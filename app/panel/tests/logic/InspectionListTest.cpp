/*
 * Tests InspectionList, the state behind the inspection panel. It holds a set of categories, an
 * optional focused type, a search query, an optional comparison mode and the selected row id.
 * Findings are wrapped into InspectionRows together with text and locale, and the list reads them
 * to decide visible categories, matching rows, sections, probe coverage notes, comparison chips
 * and the empty state. ListSettings carries deep scanning, alphabetical sorting and the provider
 * order, and several results change with deep scanning. openRow selects a row and writes a log
 * event, and goBack clears the selection.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/panel/logic/InspectionList.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/panel/tests/logic/ListFixtures.h"
#include "app/shell/preferences/Provider.h"

namespace zorvan::panel {
namespace {

using auditcore::Finding;
using auditcore::Probe;
using auditcore::Snapshot;
using testing::finding;
using testing::grant;
using testing::probe;
using testing::snapshotOf;

// Every prepared row set uses this English locale; only the text set varies.
const QLocale kEnglish(QLocale::English);

// ListSettings fields are deep scanning, alphabetical sorting and provider order. The default is
// unsorted, in the shell's default provider order.
ListSettings defaults(bool deep = false) { return {deep, false, shell::defaultProviderIds()}; }

// Wraps a snapshot with its text and locale so the list can query translated labels.
InspectionRows prepared(Snapshot snapshot, PanelText text = testing::englishText()) {
  return InspectionRows(std::move(snapshot), text, kEnglish);
}

// A logger writing into its own temporary folder.
struct TestLogger {
  // The folder lives as long as the struct and is declared before the logger, so the logger's path
  // exists when it is built.
  QTemporaryDir folder;
  // The clock always returns 1, and the third callable discards what it is given, so only
  // events.log is observed.
  contracts::AppLogger logger{folder.path().toStdString(), [] { return std::int64_t{1}; },
                              [](std::string_view) {}};
};

// Reduces rows to their ids so expectations can compare plain strings in order.
std::vector<std::string> idsOf(const std::vector<const Finding*>& rows) {
  std::vector<std::string> ids;
  for (const Finding* row : rows) ids.push_back(row->id);
  return ids;
}

// Section keys with their row ids, as the list shows them.
using SectionRows = std::vector<std::pair<QString, std::vector<std::string>>>;

// Pairs each section id with its row ids, keeping section order.
SectionRows sectionRows(const std::vector<InspectionSection>& sections) {
  SectionRows result;
  for (const InspectionSection& section : sections)
    result.emplace_back(section.id, idsOf(section.rows));
  return result;
}

// One visible-categories case: the categories, focus and sort setting, the provider order, and the
// expected result.
struct VisibleCase {
  const char* name;
  QStringList categories;
  std::optional<QString> focus;
  bool sorted;
  QStringList order;
  QStringList expected;
};

// Unsorted with the default order, categories follow that order: disk before certificates, agents
// before extensions. Sorted, or with a custom order, the cases keep the given order. A focus
// narrows to that one category only when it is among the categories, and a single category drops
// the focus.
TEST(InspectionList, VisibleCategories) {
  const QStringList standard = shell::defaultProviderIds();
  QStringList custom = standard;
  // Swapping the first two default ids is enough to make the order differ from the default.
  custom.swapItemsAt(0, 1);
  const std::vector<VisibleCase> cases = {
      {"disk before certificates by default",
       {"certificates", "disk"},
       {},
       false,
       standard,
       {"disk", "certificates"}},
      {"agents before extensions by default",
       {"extensions", "agents"},
       {},
       false,
       standard,
       {"agents", "extensions"}},
      {"given order while sorted alphabetically",
       {"certificates", "disk"},
       {},
       true,
       standard,
       {"certificates", "disk"}},
      {"given order with a custom order",
       {"certificates", "disk"},
       {},
       false,
       custom,
       {"certificates", "disk"}},
      {"a chosen type alone",
       {"agents", "extensions"},
       "extensions",
       false,
       standard,
       {"extensions"}},
      {"a type that is not among the categories is ignored",
       {"profiles", "preferences"},
       "privacy",
       false,
       standard,
       {"profiles", "preferences"}},
      {"one category drops the focus", {"privacy"}, "privacy", false, standard, {"privacy"}},
  };
  for (const VisibleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const InspectionList list(c.categories, c.focus);
    EXPECT_EQ(list.visibleCategories({false, c.sorted, c.order}), c.expected);
  }
  // selected() reports a focus kept even when it is not among the categories, but not one dropped
  // because only one category exists.
  EXPECT_EQ(InspectionList({"profiles", "preferences"}, "privacy").selected(), "privacy");
  EXPECT_EQ(InspectionList({"privacy"}, "privacy").selected(), std::nullopt);
}

// The type menu is offered with two categories and not with one. Its label is the "filterByType"
// key until a type is chosen, then the chosen category id. Choosing narrows the visible categories
// but not categories(), and clearType restores both.
TEST(InspectionList, TypeMenuListsEveryCategoryAndShowsTheChoice) {
  InspectionList list({"agents", "extensions"});
  EXPECT_TRUE(list.offersTypeMenu());
  EXPECT_FALSE(InspectionList({"agents"}).offersTypeMenu());
  EXPECT_EQ(list.typeMenuLabel(testing::englishText()), "filterByType");
  list.chooseType("extensions");
  EXPECT_EQ(list.visibleCategories(defaults()), QStringList{"extensions"});
  EXPECT_EQ(list.typeMenuLabel(testing::germanText()), "extensions");
  EXPECT_EQ(list.categories(), (QStringList{"agents", "extensions"}));
  list.clearType();
  EXPECT_EQ(list.visibleCategories(defaults()), (QStringList{"agents", "extensions"}));
}

struct SearchCase {
  const char* name;
  QString query;
  std::vector<std::string> expected;
};

// The twelve search texts, matched in German, against rows whose raw words differ from their
// labels.
TEST(InspectionList, SearchMatchesTheTwelveTextsAndNeverTheIdentifier) {
  // Each grant's raw words differ from its German labels: kind user or permission, state allow or
  // deny, and service words such as Camera.
  Finding camera = grant("aa01", "user", "us.zoom.xos", "allow", "s1", "Camera");
  camera.vendor = "Zoom";
  Finding denied = grant("aa02", "user", "com.example.recorder", "deny", "s2", "Microphone");
  denied.origin = "Recorder Profile";
  Finding managed = grant("aa03", "permission", "com.jamf.agent", "allow", "s3", "Accessibility");
  managed.organization = "Acme Corp";
  managed.serverHost = "mdm.acme.example";
  // Overrides rows come before systemTCC rows, so the managed aa03 leads every full result.
  const InspectionRows rows = prepared(
      snapshotOf({probe("overrides", "ok", {managed}), probe("systemTCC", "ok", {camera, denied})}),
      testing::germanText());
  const std::vector<SearchCase> cases = {
      {"empty", "", {"aa03", "aa02", "aa01"}},
      {"only spaces filter nothing", "   ", {"aa03", "aa02", "aa01"}},
      {"name", "ZOOM.xos", {"aa01"}},
      {"vendor", "zoom", {"aa01"}},
      {"info (the service word)", "microphone", {"aa02"}},
      {"origin", "recorder profile", {"aa02"}},
      {"organization", "acme corp", {"aa03"}},
      {"server host", "mdm.acme", {"aa03"}},
      {"raw kind", "permission", {"aa03"}},
      {"translated state", "erlaubt", {"aa03", "aa01"}},
      {"translated service", "kamera", {"aa01"}},
      {"raw source", "systemtcc", {"aa02", "aa01"}},
      {"translated source", "systemdatenbank", {"aa02", "aa01"}},
      {"trimmed", "  kamera\n", {"aa01"}},
      {"identifier is not searched", "aa02", {}},
      {"subject is not searched", "s1", {}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    InspectionList list({"privacy"});
    list.setQuery(c.query);
    // Deep scanning is on so the local systemTCC rows are part of the privacy rows at all.
    EXPECT_EQ(idsOf(list.rows("privacy", rows, defaults(true))), c.expected);
    for (const Finding& row : rows.snapshot().rows()) {
      const bool expected =
          std::find(c.expected.begin(), c.expected.end(), row.id) != c.expected.end();
      // matches gets the query already trimmed, and it must agree with rows() for every row of the
      // snapshot.
      EXPECT_EQ(list.matches(row, "privacy", c.query.trimmed(), rows, defaults(true)), expected)
          << row.id;
      const Finding copy = row;  // not part of the prepared rows: folded on the spot
      // A copy is not one of the prepared rows, yet it must match exactly like the original.
      EXPECT_EQ(list.matches(copy, "privacy", c.query.trimmed(), rows, defaults(true)), expected)
          << row.id;
    }
  }
}

// A row never matches a category it does not belong to, even with an empty query.
TEST(InspectionList, RowsOfOtherCategoriesNeverMatch) {
  const InspectionRows rows =
      prepared(snapshotOf({probe("agents", "ok", {finding("b1", "agents", "agent", "x")})}));
  const InspectionList list({"agents", "extensions"});
  EXPECT_FALSE(list.matches(rows.snapshot().rows()[0], "extensions", "", rows, defaults()));
  EXPECT_TRUE(list.rows("extensions", rows, defaults()).empty());
}

// The German network-extension label is only searchable on extension rows of kind network. The
// profiles row of kind network is not found by it.
TEST(InspectionList, NetworkExtensionsAreFoundByTheirOwnLabel) {
  const InspectionRows rows = prepared(
      snapshotOf({probe("extensions", "ok", {finding("c1", "extensions", "network", "vpn")}),
                  probe("profiles", "ok", {finding("c2", "profiles", "network", "wifi")})}),
      testing::germanText());
  InspectionList list({"extensions", "profiles"});
  list.setQuery("netzwerkerweiterung");
  EXPECT_EQ(idsOf(list.rows("extensions", rows, defaults())), std::vector<std::string>{"c1"});
  EXPECT_TRUE(list.rows("profiles", rows, defaults()).empty());
}

// One comparison case: the deep flag, the chosen mode and the ids expected to remain.
struct ComparisonCase {
  const char* name;
  bool deep;
  std::optional<QString> mode;
  std::vector<std::string> expected;
};

// s1: managed allow and local allow (matched); s2: managed allow and local deny (differs);
// s3: local only; one row has no subject.
Snapshot comparisonSnapshot() {
  // m1 and m2 come from the overrides probe and form the managed side. l4 is built without a
  // subject or service.
  return snapshotOf({probe("overrides", "ok",
                           {grant("m1", "permission", "a", "allow", "s1", "Camera"),
                            grant("m2", "permission", "b", "allow", "s2", "Camera")}),
                     probe("systemTCC", "ok",
                           {grant("l1", "user", "a", "allow", "s1", "Camera"),
                            grant("l2", "user", "b", "deny", "s2", "Camera"),
                            grant("l3", "user", "c", "allow", "s3", "Camera"),
                            finding("l4", "privacy", "user", "d", "allow")})});
}

// With "compare", rows whose subject has both a managed and a local row remain: s1 and s2 give m1,
// m2, l1 and l2. With "conflicts", only s2 remains, whose states differ. Without deep scanning the
// mode filters nothing.
TEST(InspectionList, ComparisonFilterAppliesOnlyWithDeepScanning) {
  const InspectionRows rows = prepared(comparisonSnapshot());
  const std::vector<ComparisonCase> cases = {
      {"no mode", true, {}, {"m1", "m2", "l1", "l2", "l3", "l4"}},
      {"matched subjects", true, "compare", {"m1", "m2", "l1", "l2"}},
      {"differing subjects", true, "conflicts", {"m2", "l2"}},
      {"no effect without deep scanning", false, "conflicts", {"m1", "m2", "l1", "l2", "l3", "l4"}},
  };
  for (const ComparisonCase& c : cases) {
    SCOPED_TRACE(c.name);
    InspectionList list({"privacy"});
    // toggleComparison sets the mode when none is set, so one call chooses it.
    if (c.mode) list.toggleComparison(*c.mode);
    EXPECT_EQ(idsOf(list.rows("privacy", rows, defaults(c.deep))), c.expected);
  }
}

// A chip carries its id, its count, whether it is chosen and whether it is enabled.
struct ChipCase {
  const char* name;
  Snapshot snapshot;
  bool deep;
  std::optional<QString> mode;
  std::vector<ComparisonChip> expected;
};

// Counts are subjects, not rows: compare counts 2 for s1 and s2, and conflicts counts 1 for s2.
// The conflicts chip is hidden at zero unless chosen. A zero compare chip stays but is disabled.
// There are no chips without deep scanning, nor for a list of privacy plus another category.
TEST(InspectionList, ComparisonChips) {
  const Snapshot nothingDiffers = snapshotOf(
      {probe("overrides", "ok", {grant("m1", "permission", "a", "allow", "s1", "Camera")}),
       probe("systemTCC", "ok", {grant("l1", "user", "a", "allow", "s1", "Camera")})});
  const std::vector<ChipCase> cases = {
      {"both offered",
       comparisonSnapshot(),
       true,
       {},
       {{"compare", 2, false, true}, {"conflicts", 1, false, true}}},
      {"conflicts absent when nothing differs",
       nothingDiffers,
       true,
       {},
       {{"compare", 1, false, true}}},
      {"conflicts kept while chosen",
       nothingDiffers,
       true,
       "conflicts",
       {{"compare", 1, false, true}, {"conflicts", 0, true, true}}},
      {"an empty chip is disabled", snapshotOf({}), true, {}, {{"compare", 0, false, false}}},
      {"none without deep scanning", comparisonSnapshot(), false, {}, {}},
  };
  for (const ChipCase& c : cases) {
    SCOPED_TRACE(c.name);
    InspectionList list({"privacy"});
    if (c.mode) list.toggleComparison(*c.mode);
    EXPECT_EQ(list.comparisonChips(c.snapshot, defaults(c.deep)), c.expected);
  }
  EXPECT_TRUE(InspectionList({"privacy", "profiles"})
                  .comparisonChips(comparisonSnapshot(), defaults(true))
                  .empty());
}

// Toggling the current mode clears it, and toggling the other switches to it. deepChanged clears
// any mode.
TEST(InspectionList, ChipsToggleAndAnyDeepChangeClearsTheMode) {
  InspectionList list({"privacy"});
  list.toggleComparison("compare");
  EXPECT_EQ(list.comparison(), "compare");
  list.toggleComparison("conflicts");
  EXPECT_EQ(list.comparison(), "conflicts");
  list.toggleComparison("conflicts");
  EXPECT_EQ(list.comparison(), std::nullopt);
  list.toggleComparison("compare");
  list.deepChanged();
  EXPECT_EQ(list.comparison(), std::nullopt);
}

// The source probe, not only the kind, picks the section. A ddm row from the agents probe goes to
// systemServices, while one from profiles goes to policyItems. policyItems lists mdm first, so p4
// precedes p2 and p3 even though the probe gives them later.
TEST(InspectionList, ProfileSections) {
  const InspectionRows rows = prepared(
      snapshotOf({probe("agents", "ok", {finding("d1", "profiles", "ddm", "remotemanagementd")}),
                  probe("enrollment", "ok",
                        {finding("e1", "profiles", "enrollment", "", "yes"),
                         finding("e2", "profiles", "dep", "", "yes")}),
                  probe("profiles", "ok",
                        {finding("p1", "profiles", "profile", "Wi-Fi"),
                         finding("p2", "profiles", "ddm", "declaration"),
                         finding("p3", "profiles", "payload", "Notifications"),
                         finding("p4", "profiles", "mdm", "MDM")})}));
  const InspectionList list({"profiles"});
  EXPECT_EQ(sectionRows(list.sections("profiles", rows, defaults())),
            (SectionRows{{"profiles", {"p1"}},
                         {"policyItems", {"p4", "p2", "p3"}},
                         {"registration", {"e1", "e2"}},
                         {"systemServices", {"d1"}}}));
}

// The managed section is always present and the local section only with deep scanning. A
// non-privacy category gives one section of its own name, even when it is empty.
TEST(InspectionList, PrivacySections) {
  const InspectionRows rows = prepared(comparisonSnapshot());
  const InspectionList list({"privacy"});
  EXPECT_EQ(sectionRows(list.sections("privacy", rows, defaults(false))),
            (SectionRows{{"managed", {"m1", "m2"}}}));
  EXPECT_EQ(sectionRows(list.sections("privacy", rows, defaults(true))),
            (SectionRows{{"managed", {"m1", "m2"}}, {"local", {"l1", "l2", "l3", "l4"}}}));
  EXPECT_EQ(sectionRows(InspectionList({"agents"}).sections("agents", rows, defaults())),
            (SectionRows{{"agents", {}}}));
}

// Whether a probe with this source and status covers the named section.
struct CoverCase {
  const char* source;
  const char* status;
  const char* section;
  bool covers;
};

// Statuses ok, off and missing cover nothing, while partial, error, denied, timeout, limit and
// format do, for their own sections only. A profiles probe covers profiles and managed. systemTCC
// covers local but not managed. fv.status covers disk, and fv.haspersonalrecoverykey does not.
TEST(InspectionList, ProbeCoverage) {
  const std::vector<CoverCase> cases = {
      {"profiles", "partial", "profiles", true},
      {"profiles", "partial", "managed", true},
      {"profiles", "partial", "policyItems", false},
      {"profiles", "partial", "systemServices", false},
      {"profiles", "ok", "profiles", false},
      {"profiles", "off", "profiles", false},
      {"profiles", "missing", "profiles", false},
      {"enrollment", "error", "registration", true},
      {"enrollment", "error", "profiles", false},
      {"overrides", "denied", "managed", true},
      {"overrides", "denied", "privacy", true},
      {"systemTCC", "denied", "local", true},
      {"userTCC", "timeout", "local", true},
      {"systemTCC", "denied", "managed", false},
      {"launch", "limit", "extensions", true},
      {"btm", "format", "extensions", true},
      {"agentLogs", "timeout", "agents", true},
      {"fv.status", "error", "disk", true},
      {"fv.haspersonalrecoverykey", "error", "disk", false},
      {"certificates", "partial", "certificates", true},
      {"certificates", "partial", "disk", false},
  };
  for (const CoverCase& c : cases) {
    EXPECT_EQ(
        InspectionList::coversSection(probe(c.source, c.status), QString::fromUtf8(c.section)),
        c.covers)
        << c.source << " " << c.status << " " << c.section;
  }
}

// Each covering probe contributes "source label · status label", joined by newlines in probe
// order. With nothing covering, the text is nullopt. Full disk access is offered in a privacy-only
// list where a covering probe is denied, not in a mixed list, and not when the only probe is
// partial.
TEST(InspectionList, CoverageNoteHasOneLinePerCoveringProbeInProbeOrder) {
  const InspectionRows rows =
      prepared(snapshotOf({probe("overrides", "denied"), probe("profiles", "partial"),
                           probe("systemTCC", "denied")}),
               testing::germanText());
  const InspectionList list({"privacy"});
  EXPECT_EQ(list.coverageText(u"managed", rows),
            QStringLiteral("Datenschutzvorgaben · Verweigert\nProfile · Teilweise"));
  EXPECT_EQ(list.coverageText(u"systemServices", rows), std::nullopt);
  EXPECT_TRUE(list.offersFullDiskAccess(u"local", rows.snapshot()));
  EXPECT_TRUE(list.offersFullDiskAccess(u"managed", rows.snapshot()));
  EXPECT_FALSE(
      InspectionList({"privacy", "profiles"}).offersFullDiskAccess(u"local", rows.snapshot()));
  const InspectionRows partialOnly = prepared(snapshotOf({probe("systemTCC", "partial")}));
  EXPECT_FALSE(list.offersFullDiskAccess(u"local", partialOnly.snapshot()));
}

// The partial profiles probe keeps the empty profiles section visible, with its coverage line.
// Registration shows because it has a row. Sections with neither rows nor coverage are left out. A
// scope_device count of 1 keeps the profile note off.
TEST(InspectionList, ShowsSectionsWithRowsOrCoveringProbes) {
  const InspectionRows rows = prepared(
      snapshotOf({probe("enrollment", "ok", {finding("e1", "profiles", "enrollment", "", "yes")}),
                  probe("profiles", "partial", {},
                        std::map<std::string, std::int64_t>{{"scope_device", 1}})}));
  const InspectionListContent content = InspectionList({"profiles"}).content(rows, defaults());
  ASSERT_EQ(content.sections.size(), 2u);
  EXPECT_EQ(content.sections[0].section.id, "profiles");
  EXPECT_TRUE(content.sections[0].section.rows.empty());
  EXPECT_EQ(content.sections[0].title, "Profiles");
  EXPECT_EQ(content.sections[0].coverage, QStringLiteral("Profiles · Partial"));
  EXPECT_FALSE(content.sections[0].offersFullDiskAccess);
  EXPECT_EQ(content.sections[1].section.id, "registration");
  EXPECT_EQ(content.sections[1].coverage, std::nullopt);
  EXPECT_EQ(content.emptyState, std::nullopt);
  EXPECT_EQ(content.profileCoverageNote, std::nullopt);
}

// One profile-note case: the categories, an optional scope_device counter, the enrollment state
// and whether the note appears.
struct NoteCase {
  const char* name;
  QStringList categories;
  std::optional<std::int64_t> scopeDevice;
  const char* enrolled;
  bool shown;
};

// The note needs an enrolled device, a scope_device count of 0 or absent, and a category from the
// cases named profiles, privacy or disk. When shown it is the "profileCoverage" key.
TEST(InspectionList, ProfileCoverageNote) {
  const std::vector<NoteCase> cases = {
      {"limited, profiles shown", {"profiles", "preferences"}, 0, "yes", true},
      {"limited, privacy shown", {"privacy"}, 0, "yes", true},
      {"limited, disk shown", {"certificates", "disk"}, 0, "yes", true},
      {"limited, none of the three", {"agents", "extensions"}, 0, "yes", false},
      {"counter missing counts as limited", {"privacy"}, std::nullopt, "yes", true},
      {"device profiles seen", {"privacy"}, 2, "yes", false},
      {"not enrolled", {"privacy"}, 0, "no", false},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // scope_user is always present, so only scope_device varies between cases.
    std::map<std::string, std::int64_t> counters{{"scope_user", 1}};
    if (c.scopeDevice) counters["scope_device"] = *c.scopeDevice;
    const InspectionRows rows = prepared(snapshotOf(
        {probe("enrollment", "ok", {finding("e1", "profiles", "enrollment", "", c.enrolled)}),
         probe("profiles", "ok", {}, counters)}));
    const auto note = InspectionList(c.categories).profileCoverageNote(rows, defaults());
    EXPECT_EQ(note.has_value(), c.shown);
    if (note) {
      EXPECT_EQ(*note, "profileCoverage");
    }
  }
}

// One empty-state case: categories, query, comparison mode, deep flag, probes and the expected
// content, if any.
struct EmptyCase {
  const char* name;
  QStringList categories;
  QString query;
  std::optional<QString> mode;
  bool deep;
  std::vector<Probe> probes;
  std::optional<EmptyPanelContent> expected;
};

// Any visible row means no empty state. A query gives magnifyingglass/noMatch even when it is only
// spaces and whatever the probes say. A covering probe gives "Partial". Privacy without deep
// scanning gives noManagedAccess plus compareHint, unless partial. With deep scanning it gives
// "empty", and with a comparison mode it gives noMatch.
TEST(InspectionList, EmptyState) {
  const Probe deniedOverrides = probe("overrides", "denied");
  const Probe oneCertificate =
      probe("certificates", "ok", {finding("k1", "certificates", "rootCA", "Acme")});
  const std::vector<EmptyCase> cases = {
      {"rows somewhere: no empty state",
       {"certificates", "disk"},
       "",
       {},
       false,
       {oneCertificate},
       std::nullopt},
      {"nothing at all",
       {"certificates", "disk"},
       "",
       {},
       false,
       {},
       EmptyPanelContent{"doc.text.magnifyingglass", "empty", std::nullopt}},
      {"no match, whatever the probes say",
       {"certificates"},
       "zzz",
       {},
       false,
       {oneCertificate, probe("fv.status", "error")},
       EmptyPanelContent{"magnifyingglass", "noMatch", std::nullopt}},
      {"a query of spaces",
       {"certificates"},
       "  ",
       {},
       false,
       {},
       EmptyPanelContent{"magnifyingglass", "noMatch", std::nullopt}},
      {"a covering probe makes it partial",
       {"certificates", "disk"},
       "",
       {},
       false,
       {probe("fv.status", "error")},
       EmptyPanelContent{"doc.text.magnifyingglass", "Partial", std::nullopt}},
      {"privacy without deep scanning",
       {"privacy"},
       "",
       {},
       false,
       {},
       EmptyPanelContent{"hand.raised", "noManagedAccess", "compareHint"}},
      {"privacy, partial: no hint",
       {"privacy"},
       "",
       {},
       false,
       {deniedOverrides},
       EmptyPanelContent{"hand.raised", "Partial", std::nullopt}},
      {"privacy with deep scanning",
       {"privacy"},
       "",
       {},
       true,
       {},
       EmptyPanelContent{"hand.raised", "empty", std::nullopt}},
      {"privacy with a comparison mode",
       {"privacy"},
       "",
       "compare",
       true,
       {},
       EmptyPanelContent{"hand.raised", "noMatch", std::nullopt}},
      {"privacy with a query",
       {"privacy"},
       "x",
       {},
       false,
       {},
       EmptyPanelContent{"magnifyingglass", "noMatch", std::nullopt}},
  };
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const InspectionRows rows = prepared(snapshotOf(c.probes));
    InspectionList list(c.categories);
    list.setQuery(c.query);
    if (c.mode) list.toggleComparison(*c.mode);
    const ListSettings settings = defaults(c.deep);
    // The empty state computed from allSections directly and the one built into content() must be
    // identical.
    EXPECT_EQ(list.emptyState(list.allSections(rows, settings), rows, settings), c.expected);
    EXPECT_EQ(list.content(rows, settings).emptyState, c.expected);
  }
}

// Without rows or covering probes, an applicable profile note alone is enough to make a privacy
// list "Partial".
TEST(InspectionList, EmptyStateIsPartialWhenOnlyTheProfileNoteApplies) {
  const InspectionRows rows = prepared(snapshotOf(
      {probe("enrollment", "ok", {finding("e1", "profiles", "enrollment", "", "yes")}),
       probe("profiles", "ok", {}, std::map<std::string, std::int64_t>{{"scope_device", 0}})}));
  const InspectionList list({"privacy"});
  EXPECT_EQ(list.emptyState({}, rows, defaults()),
            (EmptyPanelContent{"hand.raised", "Partial", std::nullopt}));
}

// openRow ends searching and records the row id, even for a category outside the list. Each call
// logs a panel.details event, whose section metric is expected to be 3 for certificates, 7 for
// history and 0 for an unknown category. goBack clears the selection.
TEST(InspectionList, OpeningARowSelectsItAndLogsItsSection) {
  TestLogger log;
  contracts::AppLogger& logger = log.logger;
  InspectionList list({"certificates", "disk"});
  list.setSearching(true);
  list.openRow(finding("k1", "certificates", "rootCA"), logger);
  EXPECT_FALSE(list.searching());
  EXPECT_EQ(list.selection(), "k1");
  list.openRow(finding("x1", "history", "added"), logger);
  list.openRow(finding("x2", "nowhere", "added"), logger);
  // Events may be buffered, so the file is only read after a flush.
  logger.flush();
  std::ifstream lines(log.folder.filePath("events.log").toStdString());
  std::vector<std::int64_t> sections;
  // Each line is one JSON event.
  for (std::string line; std::getline(lines, line);) {
    const auto event = nlohmann::json::parse(line);
    EXPECT_EQ(event["code"], "panel.details");
    sections.push_back(event["metrics"]["section"]);
  }
  EXPECT_EQ(sections, (std::vector<std::int64_t>{3, 7, 0}));
  list.goBack();
  EXPECT_EQ(list.selection(), std::nullopt);
}

// The selected row is looked up in the snapshot ignoring the query and focus, but it is null when
// the row's category is not among the list's categories.
TEST(InspectionList, SelectedRowIgnoresFiltersButNotCategories) {
  const Snapshot snapshot =
      snapshotOf({probe("agents", "ok", {finding("a1", "agents", "agent", "jamf")}),
                  probe("launch", "ok", {finding("x1", "extensions", "launchDaemon", "d")})});
  TestLogger log;
  InspectionList list({"agents", "extensions"}, "extensions");
  list.setQuery("no such text");
  list.openRow(snapshot.rows()[0], log.logger);
  ASSERT_NE(list.selectedRow(snapshot), nullptr);
  EXPECT_EQ(list.selectedRow(snapshot)->id, "a1");
  InspectionList other({"profiles"});
  other.openRow(snapshot.rows()[0], log.logger);
  EXPECT_EQ(other.selectedRow(snapshot), nullptr);
  // After a rescan without the row the page closes, and the selection stays.
  const Snapshot rescanned = snapshotOf({probe("agents", "ok", {})});
  EXPECT_EQ(list.selectedRow(rescanned), nullptr);
  EXPECT_EQ(list.selection(), "a1");
}

// Only a list whose sole category is history is a timeline.
TEST(InspectionList, HistoryAloneIsTheTimeline) {
  EXPECT_TRUE(InspectionList({"history"}).isTimeline());
  EXPECT_FALSE(InspectionList({"history", "agents"}).isTimeline());
}

}  // namespace
}  // namespace zorvan::panel
