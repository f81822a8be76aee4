#include "app/panel/logic/SummaryCardModel.h"

#include "app/shell/text/QtText.h"
#include "contracts/Product.h"

namespace zorvan::panel {

SummaryCardValues SummaryCardValues::of(const auditcore::Snapshot& snapshot, int changes,
                                        int days) {
  return {std::string(snapshot.enrollment()), snapshot.score(), snapshot.partial(), changes, days};
}

SummaryCardTexts SummaryCardTexts::of(const SummaryCardValues& values, const PanelText& text) {
  return of(values, text, contracts::Product::website());
}

SummaryCardTexts SummaryCardTexts::of(const SummaryCardValues& values, const PanelText& text,
                                      const contracts::WebAddress& website) {
  SummaryCardTexts texts;
  texts.product = QStringLiteral("Zorvan");
  texts.host = shell::toQString(website.host().value_or(std::string()));
  texts.headline = text.text(summary::headlineKey(values.enrollment));
  texts.scoreLabel = text.text("score");
  texts.score = scoreOutOf100(values.score);
  texts.period = text.text("history") + QStringLiteral(" · ") +
                 text.text("days" + std::to_string(values.days));
  texts.changes = QString::number(values.changes);
  texts.remark = text.text(values.partial ? "partial" : "notice");
  return texts;
}

namespace summary {

std::string_view headlineKey(std::string_view enrollment) {
  if (enrollment == "yes") return "managedMac";
  if (enrollment == "no") return "unmanaged";
  return "uncertain";
}

bool isLit(int capsule, int score) { return 5 * capsule < score; }

}  // namespace summary

QString scoreOutOf100(int score) { return QString::number(score) + QStringLiteral(" / 100"); }

}  // namespace zorvan::panel
