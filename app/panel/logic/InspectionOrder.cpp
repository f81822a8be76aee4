#include "app/panel/logic/InspectionOrder.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

#include "app/shell/text/QtText.h"

namespace zorvan::panel {
namespace {

constexpr int kUnrankedKind = 20;

constexpr std::array<std::pair<std::string_view, int>, 9> kKindRanks{{
    {"enrollment", 0},
    {"mdm", 1},
    {"dep", 2},
    {"profile", 3},
    {"status", 4},
    {"escrow", 5},
    {"diskPolicy", 6},
    {"deviceLock", 7},
    {"eraseDevice", 8},
}};

}  // namespace

int kindRank(std::string_view kind) {
  for (const auto& [word, rank] : kKindRanks) {
    if (word == kind) return rank;
  }
  return kUnrankedKind;
}

bool ranksKinds(std::string_view category) { return category == "profiles" || category == "disk"; }

RowOrderKey orderKey(const auditcore::Finding& row, std::string_view category,
                     const QCollator& collator) {
  return {ranksKinds(category) ? kindRank(row.kind) : 0,
          row.risk,
          row.observed.value_or(0),
          row.kind,
          collator.sortKey(shell::toQString(row.name)),
          row.name,
          row.id};
}

bool precedes(const RowOrderKey& a, const RowOrderKey& b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  if (a.risk != b.risk) return a.risk > b.risk;
  if (a.time != b.time) return a.time > b.time;
  if (a.kind != b.kind) return a.kind < b.kind;
  if (const int order = a.name.compare(b.name); order != 0) return order < 0;
  if (a.nameBytes != b.nameBytes) return a.nameBytes < b.nameBytes;
  return a.id < b.id;
}

bool precedes(const auditcore::Finding& a, const auditcore::Finding& b, std::string_view category,
              const QCollator& collator) {
  return precedes(orderKey(a, category, collator), orderKey(b, category, collator));
}

void sortRows(std::vector<const auditcore::Finding*>& rows, std::string_view category,
              const QCollator& collator) {
  std::vector<RowOrderKey> keys;
  keys.reserve(rows.size());
  for (const auditcore::Finding* row : rows) keys.push_back(orderKey(*row, category, collator));
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&keys](std::size_t a, std::size_t b) { return precedes(keys[a], keys[b]); });
  std::vector<const auditcore::Finding*> sorted;
  sorted.reserve(rows.size());
  for (const std::size_t index : order) sorted.push_back(rows[index]);
  rows = std::move(sorted);
}

}  // namespace zorvan::panel
