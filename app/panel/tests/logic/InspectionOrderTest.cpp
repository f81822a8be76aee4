#include <gtest/gtest.h>

#include <QLocale>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/logic/InspectionOrder.h"
#include "app/shell/text/TextMatching.h"

namespace zorvan::panel {
namespace {

using auditcore::Finding;

Finding row(std::string id, std::string kind, std::string name, std::int64_t risk = 0,
            std::optional<std::int64_t> observed = std::nullopt) {
  Finding finding;
  finding.id = std::move(id);
  finding.kind = std::move(kind);
  finding.name = std::move(name);
  finding.risk = risk;
  finding.observed = observed;
  return finding;
}

QCollator englishCollator() { return shell::standardCollator(QLocale(QLocale::English)); }

TEST(InspectionOrder, KindRanks) {
  const std::vector<std::pair<std::string, int>> ranks = {
      {"enrollment", 0},  {"mdm", 1},      {"dep", 2},         {"profile", 3},
      {"status", 4},      {"escrow", 5},   {"diskPolicy", 6},  {"deviceLock", 7},
      {"eraseDevice", 8}, {"payload", 20}, {"Enrollment", 20}, {"", 20}};
  for (const auto& [kind, rank] : ranks) EXPECT_EQ(kindRank(kind), rank) << kind;
  EXPECT_TRUE(ranksKinds("profiles"));
  EXPECT_TRUE(ranksKinds("disk"));
  EXPECT_FALSE(ranksKinds("certificates"));
}

// Every pair and triple of a set built to trip a comparator: absent and zero times, names that
// collate alike but differ in bytes, identical names with different ids, a repeated row, digit
// runs, and kinds of different ranks.
TEST(InspectionOrder, IsAStrictWeakOrderingOverAnAdversarialSet) {
  const std::vector<Finding> rows = {
      row("01", "profile", "a"),          row("02", "profile", "A", 0, 0),
      row("03", "profile", "a", 0, 0),    row("01", "profile", "a"),
      row("04", "profile", "file2"),      row("05", "profile", "file10"),
      row("06", "profile", "File10"),     row("07", "profile", "é"),
      row("08", "profile", "e"),          row("09", "profile", ""),
      row("10", "enrollment", "a", 0, 5), row("11", "dep", "b", 3),
      row("12", "payload", "a", 1),       row("13", "zzz", "a", 1),
      row("14", "payload", "a", 1, 10),   row("15", "status", "a", 2, 0),
  };
  const QCollator collator = englishCollator();
  for (const std::string category : {"profiles", "certificates"}) {
    SCOPED_TRACE(category);
    std::vector<RowOrderKey> keys;
    for (const Finding& r : rows) keys.push_back(orderKey(r, category, collator));
    const auto p = [&keys](std::size_t a, std::size_t b) { return precedes(keys[a], keys[b]); };
    const auto equivalent = [&p](std::size_t a, std::size_t b) { return !p(a, b) && !p(b, a); };
    const std::size_t n = rows.size();
    for (std::size_t a = 0; a < n; ++a) {
      EXPECT_FALSE(p(a, a)) << a;
      for (std::size_t b = 0; b < n; ++b) {
        EXPECT_EQ(precedes(rows[a], rows[b], category, collator), p(a, b)) << a << " " << b;
        if (p(a, b)) {
          EXPECT_FALSE(p(b, a)) << a << " " << b;
        }
        for (std::size_t c = 0; c < n; ++c) {
          if (p(a, b) && p(b, c)) {
            EXPECT_TRUE(p(a, c)) << a << " " << b << " " << c;
          }
          if (equivalent(a, b) && equivalent(b, c)) {
            EXPECT_TRUE(equivalent(a, c)) << a << " " << b << " " << c;
          }
        }
      }
    }
    // Only the repeated row is equivalent to another.
    for (std::size_t a = 0; a < n; ++a) {
      for (std::size_t b = a + 1; b < n; ++b) EXPECT_EQ(equivalent(a, b), a == 0 && b == 3);
    }
  }
}

struct OrderCase {
  const char* name;
  const char* category;
  Finding first;
  Finding second;
};

TEST(InspectionOrder, FirstDifferenceDecides) {
  const std::vector<OrderCase> cases = {
      {"registration: enrollment before a riskier dep", "profiles", row("2", "enrollment", "x", 0),
       row("1", "dep", "a", 3)},
      {"disk: status before a riskier escrow", "disk", row("2", "status", "", 0),
       row("1", "escrow", "", 3)},
      {"certificates: higher risk whatever the kinds", "certificates", row("2", "rootCA", "z", 3),
       row("1", "gatewayCA", "a", 0)},
      {"same risk, no time: by kind, not by name", "certificates", row("2", "gatewayCA", "z"),
       row("1", "rootCA", "a")},
      {"later time first", "agents", row("2", "checkin", "z", 0, 10),
       row("1", "checkin", "a", 0, 5)},
      {"a time before none", "agents", row("2", "checkin", "z", 0, 5), row("1", "checkin", "a")},
      {"no time equals time 0: names decide", "agents", row("2", "checkin", "a", 0, 0),
       row("1", "checkin", "b")},
      {"digit runs by value", "preferences", row("2", "managedPreference", "file2"),
       row("1", "managedPreference", "file10")},
      {"case ignored by the collation", "preferences", row("2", "managedPreference", "apple"),
       row("1", "managedPreference", "Banana")},
      {"names that collate alike go by bytes", "preferences", row("2", "managedPreference", "A"),
       row("1", "managedPreference", "a")},
      {"identical names go by id", "preferences", row("1", "managedPreference", "a"),
       row("2", "managedPreference", "a")},
  };
  const QCollator collator = englishCollator();
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(precedes(c.first, c.second, c.category, collator));
    EXPECT_FALSE(precedes(c.second, c.first, c.category, collator));
  }
}

TEST(InspectionOrder, SortKeepsEquivalentRowsInTheirOrder) {
  const Finding first = row("1", "profile", "same");
  const Finding second = row("1", "profile", "same");
  const Finding riskier = row("2", "profile", "zeta", 2);
  std::vector<const Finding*> rows = {&first, &riskier, &second};
  sortRows(rows, "profiles", englishCollator());
  EXPECT_EQ(rows, (std::vector<const Finding*>{&riskier, &first, &second}));
  rows = {&second, &first, &riskier};
  sortRows(rows, "profiles", englishCollator());
  EXPECT_EQ(rows, (std::vector<const Finding*>{&riskier, &second, &first}));
}

}  // namespace
}  // namespace zorvan::panel
