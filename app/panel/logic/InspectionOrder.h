#pragma once

// The order of findings in an inspection list. A row a comes before a row b when, first
// difference deciding:
//  1. (categories "profiles" and "disk" only) a's kind ranks lower (kindRank());
//  2. a has the higher risk;
//  3. a has the later observed time, an absent time counting as 0;
//  4. the kinds differ and a's is smaller in byte order;
//  5. a's name sorts first under the localized standard comparison (case-insensitive, digit runs
//     by value); names that compare equal there go by byte order;
//  6. a's identifier is smaller in byte order.
// Rows equal in all of these are equivalent. This is a strict weak ordering (each step compares
// one key of a lexicographic tuple), so std::stable_sort with it keeps equivalent rows in their
// snapshot order. Absent time and 0 are one key value, and so are names that collate alike,
// which the byte-order steps then separate, where a looser rule would leave the order undefined.
//
// Only the fields of Finding are read, so this unit uses nothing of the audit core beyond its
// header. Pure; the collator is the caller's and is used from the calling thread only.

#include <QCollator>
#include <QCollatorSortKey>
#include <cstdint>
#include <string_view>
#include <vector>

#include "auditcore/Finding.h"

namespace zorvan::panel {

// enrollment 0, mdm 1, dep 2, profile 3, status 4, escrow 5, diskPolicy 6, deviceLock 7,
// eraseDevice 8, any other kind 20.
int kindRank(std::string_view kind);
// Whether kind ranks apply in `category` ("profiles" and "disk").
bool ranksKinds(std::string_view category);

// A row's place in the order, computed once.
struct RowOrderKey {
  int rank = 0;  // 0 when the category does not rank kinds
  std::int64_t risk = 0;
  std::int64_t time = 0;
  std::string_view kind;
  QCollatorSortKey name;
  std::string_view nameBytes;
  std::string_view id;
};

// The key of `row` shown in `category`; it refers to the row's texts, which must outlive it.
RowOrderKey orderKey(const auditcore::Finding& row, std::string_view category,
                     const QCollator& collator);
bool precedes(const RowOrderKey& a, const RowOrderKey& b);
bool precedes(const auditcore::Finding& a, const auditcore::Finding& b, std::string_view category,
              const QCollator& collator);

// Sorts rows of `category` in place with std::stable_sort (the keys are computed once per row).
void sortRows(std::vector<const auditcore::Finding*>& rows, std::string_view category,
              const QCollator& collator);

}  // namespace zorvan::panel
