#pragma once

// The page of one finding: a header with the back button ("detail-back": "chevron.backward" and
// the application's text of "back") and the centred text of "details";
// then, scrolling (padding 16 and 10, spacing 11): the finding's card in its detail variant, the
// category heading and the facts card (DetailFacts.h: facts, the info in the fingerprint font,
// the team apps), with deep scanning and related findings the "compare" heading and card, and the
// "meaning" heading and card: the finding's explanation (FindingExplanation) and, when the
// finding has a related page that passes the origin rules, a link labelled by the page's host.
//
// Ctrl+[ (Command-[ on macOS) goes back like the button while the keyboard focus is on the page,
// ahead of any window shortcut with the same key. focusPage() puts the focus on the scrolling
// page ("detail-page", named by "details"), where the arrow keys scroll.
//
// The page redraws when the view model publishes a snapshot or a deep flag and when the language
// changes; setRow() shows the finding the list passes on a redraw. It writes no log event of its
// own. Outside text is plain text throughout.

#include <QWidget>
#include <functional>

#include "app/panel/logic/ExplanationSession.h"
#include "app/panel/logic/PanelModel.h"
#include "app/panel/logic/PanelText.h"
#include "app/panel/logic/TrustedPage.h"
#include "auditcore/Finding.h"

class QKeyEvent;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zorvan::panel {

class FindingExplanation;
class InspectionCard;
class LinkButton;
class StyledLabel;

// What the page needs beyond the view model: the explanation's model, where its events go, how
// pages open, and the configured related pages of findings (none unless configured).
struct DetailServices {
  ExplanationModel* model = nullptr;
  PanelEventLog log;
  LinkOpener open;
  auditcore::FindingPages pages;

  // This system's model (none on Linux), the shared event log, the desktop's browser, no pages.
  static DetailServices system();
};

class InspectionDetail final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeaderHeight = 36;
  static constexpr int kPadding = 16;

  InspectionDetail(PanelModel& model, auditcore::Finding row, DetailServices services,
                   QWidget* parent = nullptr);

  const auditcore::Finding& row() const { return m_row; }
  void focusPage();
  void setRow(auditcore::Finding row);
  // Rebuilds every part from the current values (the view model's, the language's).
  void redraw();

 signals:
  void goBack();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static bool isBackKey(const QKeyEvent& event);
  void fillFacts(const PanelText& text);
  void fillComparison(const PanelText& text);

  PanelModel& m_model;
  auditcore::Finding m_row;
  DetailServices m_services;
  std::optional<TrustedPage> m_page;
  StyledLabel* m_title;
  QScrollArea* m_scroll;
  QPushButton* m_back;
  InspectionCard* m_card;
  StyledLabel* m_category;
  QVBoxLayout* m_facts;
  StyledLabel* m_compareHeading;
  QWidget* m_compareCard;
  QVBoxLayout* m_comparison;
  StyledLabel* m_meaningHeading;
  FindingExplanation* m_explanation;
  LinkButton* m_pageLink;
};

}  // namespace zorvan::panel
