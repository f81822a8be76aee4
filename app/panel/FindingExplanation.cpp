#include "app/panel/FindingExplanation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/panel/LinkButton.h"
#include "app/panel/StyledLabel.h"
#include "app/shell/text/TextStyles.h"

namespace zorvan::panel {
namespace {

using UITheme::Foreground;

constexpr int kSpacing = 6;
constexpr int kLinkSpacing = 12;

StyledLabel* wrappingLabel(Foreground style, const QFont& font, QWidget* parent) {
  auto* label = new StyledLabel(style, parent);
  label->setWordWrap(true);
  label->setFont(font);
  return label;
}

}  // namespace

FindingExplanation::FindingExplanation(ExplanationModel& model, PanelEventLog log, LinkOpener open,
                                       QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_log(std::move(log)),
      m_open(std::move(open)),
      m_text(PanelText::current()) {
  const QFont caption = shell::textStyleFont(shell::TextStyle::caption);
  setFont(caption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);

  m_meaning = wrappingLabel(Foreground::primary, caption, this);
  m_meaning->setObjectName(QStringLiteral("explanation-meaning"));
  layout->addWidget(m_meaning);

  auto* links = new QHBoxLayout;
  links->setSpacing(kLinkSpacing);
  m_readGuide = new LinkButton({}, this);
  m_readGuide->setObjectName(QStringLiteral("explanation-guide"));
  m_explain = new LinkButton({}, this);
  m_explain->setObjectName(QStringLiteral("explanation-explain"));
  for (LinkButton* link : {m_readGuide, m_explain}) {
    link->setFont(caption);
    links->addWidget(link);
  }
  links->addStretch(1);
  layout->addLayout(links);
  connect(m_readGuide, &QPushButton::clicked, this, [this] {
    if (m_guide && m_open) m_open(m_guide->url);
  });
  connect(m_explain, &QPushButton::clicked, this, [this] { m_session->request(); });

  m_answer = new QLabel(this);
  m_answer->setObjectName(QStringLiteral("explanation-answer"));
  m_answer->setTextFormat(Qt::PlainText);
  m_answer->setWordWrap(true);
  m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_answer->setFont(caption);
  m_note =
      wrappingLabel(Foreground::secondary, shell::textStyleFont(shell::TextStyle::caption2), this);
  m_unavailable = wrappingLabel(Foreground::secondary, caption, this);
  m_unavailable->setObjectName(QStringLiteral("explanation-unavailable"));
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QStringLiteral("explanation-progress"));
  m_progress->setRange(0, 0);
  m_progress->setTextVisible(false);
  m_progress->setFixedSize(48, 6);
  for (QWidget* widget : std::initializer_list<QWidget*>{m_answer, m_note, m_unavailable}) {
    layout->addWidget(widget);
  }
  layout->addWidget(m_progress, 0, Qt::AlignLeft);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void FindingExplanation::setGuidance(const ExplanationGuidance& guidance, const PanelText& text) {
  m_text = text;
  if (!m_session || m_session->prompt() != guidance.prompt) {
    m_session =
        std::make_unique<ExplanationSession>(guidance.prompt, text.language(), m_model, m_log);
    connect(m_session.get(), &ExplanationSession::changed, this, &FindingExplanation::showState);
  }
  m_meaning->setText(guidance.meaning);
  m_guide = trustedPage(guidance.guide);
  m_readGuide->setLinkText(text.text("readGuide"));
  m_readGuide->setVisible(m_guide.has_value());
  m_explain->setLinkText(text.text("aiExplain"));
  m_note->setText(text.text("aiNote"));
  m_unavailable->setText(text.text("aiUnavailable"));
  showState();
}

void FindingExplanation::showState() {
  using Phase = ExplanationSession::Phase;
  const Phase phase = m_session->phase();
  m_explain->setVisible(m_session->showsExplainButton());
  m_answer->setText(m_session->generated());
  m_answer->setVisible(phase == Phase::explained);
  m_note->setVisible(phase == Phase::explained);
  m_unavailable->setVisible(phase == Phase::unavailable);
  m_progress->setVisible(phase == Phase::working);
}

}  // namespace zorvan::panel
