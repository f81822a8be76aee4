#pragma once

// The "meaning" of a finding on its detail page: the guidance text, the "readGuide" link to the
// guide page, the explain button while the session offers it, and below them what the session
// has reached: the answer (selectable plain text) with the "aiNote" remark, the "aiUnavailable"
// text, or a small progress bar while the model works. All of it in the caption style.
//
// setGuidance() follows a redraw of the page: the texts change; the session starts afresh only
// when the prompt differs (a new language, a new finding). The guide opens through the opener,
// and only when it is an https page on the product's origin; otherwise the link is hidden.

#include <QWidget>
#include <memory>
#include <optional>

#include "app/panel/logic/ExplanationSession.h"
#include "app/panel/logic/PanelText.h"
#include "app/panel/logic/TrustedPage.h"

class QLabel;
class QProgressBar;

namespace zorvan::panel {

class LinkButton;
class StyledLabel;

struct ExplanationGuidance {
  QString meaning;
  std::string guide;
  std::optional<QString> prompt;
};

class FindingExplanation final : public QWidget {
  Q_OBJECT

 public:
  FindingExplanation(ExplanationModel& model, PanelEventLog log, LinkOpener open,
                     QWidget* parent = nullptr);

  void setGuidance(const ExplanationGuidance& guidance, const PanelText& text);
  const ExplanationSession& session() const { return *m_session; }

 private:
  void showState();

  ExplanationModel& m_model;
  PanelEventLog m_log;
  LinkOpener m_open;
  PanelText m_text;
  std::optional<TrustedPage> m_guide;
  std::unique_ptr<ExplanationSession> m_session;
  StyledLabel* m_meaning;
  LinkButton* m_readGuide;
  LinkButton* m_explain;
  QLabel* m_answer;
  StyledLabel* m_note;
  StyledLabel* m_unavailable;
  QProgressBar* m_progress;
};

}  // namespace zorvan::panel
