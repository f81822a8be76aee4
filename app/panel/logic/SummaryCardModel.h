#pragma once

// What the shareable summary card says, as pure functions of the snapshot's verdicts, the number
// of changes in the chosen period and its length:
//  - the headline key: "managedMac" for enrollment "yes", "unmanaged" for "no", "uncertain" for
//    any other word (whole-word comparison);
//  - the gauge: twenty capsules, capsule i (0 … 19) lit when 5·i < score, so the number lit is
//    the score divided by 5 rounded up, at most 20;
//  - the score "N / 100", the footer "<history> · <days7|days30>" and the count, and the closing
//    remark: the text of "partial" for a partial snapshot, else of "notice".
// The product's name and the website's host are shown as they are. Pure; any thread.

#include <QString>
#include <string>
#include <string_view>

#include "app/panel/logic/PanelText.h"
#include "auditcore/Snapshot.h"
#include "contracts/WebAddress.h"

namespace zorvan::panel {

struct SummaryCardValues {
  std::string enrollment;
  int score = 0;
  bool partial = false;
  int changes = 0;
  int days = 7;

  static SummaryCardValues of(const auditcore::Snapshot& snapshot, int changes, int days);
  friend bool operator==(const SummaryCardValues&, const SummaryCardValues&) = default;
};

struct SummaryCardTexts {
  QString product;
  QString host;
  QString headline;
  QString scoreLabel;
  QString score;
  QString period;
  QString changes;
  QString remark;

  // With the product website's host.
  static SummaryCardTexts of(const SummaryCardValues& values, const PanelText& text);
  static SummaryCardTexts of(const SummaryCardValues& values, const PanelText& text,
                             const contracts::WebAddress& website);
  friend bool operator==(const SummaryCardTexts&, const SummaryCardTexts&) = default;
};

namespace summary {

inline constexpr int kCapsules = 20;
inline constexpr int kWidth = 510;

std::string_view headlineKey(std::string_view enrollment);
bool isLit(int capsule, int score);

}  // namespace summary

// "N / 100", the score's fixed form in the summary card and the timeline's checks block.
QString scoreOutOf100(int score);

}  // namespace zorvan::panel
