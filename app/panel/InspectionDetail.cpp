#include "app/panel/InspectionDetail.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/panel/FindingExplanation.h"
#include "app/panel/GlassFrame.h"
#include "app/panel/InspectionCard.h"
#include "app/panel/LinkButton.h"
#include "app/panel/StyledLabel.h"
#include "app/panel/logic/DetailFacts.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/text/QtText.h"
#include "app/shell/text/SettingsStrings.h"
#include "auditcore/FindingGuidance.h"
#include "contracts/AppLogger.h"

namespace zorvan::panel {
namespace {

using UITheme::Foreground;

constexpr int kContentPaddingY = 10;
constexpr int kSpacing = 11;
constexpr int kCardPadding = 11;
constexpr int kRowSpacing = 7;
constexpr qreal kRowFontSize = 11.5;
constexpr qreal kBackSymbolSize = 11;

StyledLabel* heading(QWidget* parent) {
  auto* label = new StyledLabel(Foreground::primary, parent);
  label->setFont(UITheme::bodyBoldFont());
  return label;
}

GlassFrame* glassCard(QWidget* parent, QVBoxLayout*& rows) {
  auto* frame =
      new GlassFrame(LiquidGlassCardModifier{UITheme::kCardCornerRadius, false, false}, parent);
  rows = new QVBoxLayout(frame);
  rows->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
  rows->setSpacing(kRowSpacing);
  return frame;
}

void clear(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

// A label and its value on one baseline, the value at the trailing edge.
QWidget* factRow(const FactRow& fact, QWidget* parent) {
  auto* row = new QWidget(parent);
  const QFont font = UITheme::systemFont(kRowFontSize);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* label = new StyledLabel(Foreground::secondary, row);
  label->setFont(font);
  label->setText(fact.label);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* value = new StyledLabel(Foreground::primary, row);
  value->setFont(font);
  value->setText(fact.value);
  value->setWordWrap(true);
  value->setAlignment(Qt::AlignRight | Qt::AlignTop);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // No item alignment: an aligned item loses its height for width, and the row its true height.
  layout->addWidget(label);
  layout->addSpacing(2);
  layout->addWidget(value, 1);
  return row;
}

StyledLabel* textLine(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new StyledLabel(Foreground::secondary, parent);
  label->setFont(font);
  label->setWordWrap(true);
  label->setText(text);
  return label;
}

}  // namespace

DetailServices DetailServices::system() {
  return {&unsupportedExplanationModel(),
          [](std::string_view name) { contracts::AppLogger::shared().event(name, {}); },
          [](const QUrl& url) { QDesktopServices::openUrl(url); },
          {}};
}

InspectionDetail::InspectionDetail(PanelModel& model, auditcore::Finding row,
                                   DetailServices services, QWidget* parent)
    : QWidget(parent), m_model(model), m_row(std::move(row)), m_services(std::move(services)) {
  if (m_services.model == nullptr) m_services.model = &unsupportedExplanationModel();
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* header = new QWidget(this);
  header->setFixedHeight(kHeaderHeight);
  auto* headerLayout = new QGridLayout(header);
  headerLayout->setContentsMargins(kPadding, 0, kPadding, 0);
  m_title = heading(header);
  m_title->setAlignment(Qt::AlignCenter);
  m_back = new QPushButton(header);
  m_back->setObjectName(QStringLiteral("detail-back"));
  m_back->setFlat(true);
  m_back->setIcon(QIcon(QPixmap::fromImage(shell::symbolImage(u"chevron.backward", kBackSymbolSize,
                                                              UITheme::accent(palette()),
                                                              shell::SymbolWeight::medium, 2.0))));
  m_back->setIconSize(QSize(static_cast<int>(kBackSymbolSize), static_cast<int>(kBackSymbolSize)));
  m_back->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px; }"));
  headerLayout->addWidget(m_title, 0, 0, Qt::AlignCenter);
  headerLayout->addWidget(m_back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  connect(m_back, &QPushButton::clicked, this, &InspectionDetail::goBack);
  root->addWidget(header);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  divider->setForegroundRole(QPalette::Mid);
  root->addWidget(divider);

  auto* scroll = m_scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("detail-page"));
  // The keyboard's place on the page: arrow keys scroll it.
  scroll->setFocusPolicy(Qt::StrongFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(scroll);
  content->setAutoFillBackground(false);
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(kPadding, kContentPaddingY, kPadding, kContentPaddingY);
  stack->setSpacing(kSpacing);

  m_card = new InspectionCard({}, CardVariant::detail, content);
  stack->addWidget(m_card);
  m_category = heading(content);
  stack->addWidget(m_category);
  stack->addWidget(glassCard(content, m_facts));
  m_compareHeading = heading(content);
  stack->addWidget(m_compareHeading);
  m_compareCard = glassCard(content, m_comparison);
  stack->addWidget(m_compareCard, 0, Qt::AlignLeft);
  m_meaningHeading = heading(content);
  stack->addWidget(m_meaningHeading);
  QVBoxLayout* meaning = nullptr;
  stack->addWidget(glassCard(content, meaning));
  m_explanation = new FindingExplanation(*m_services.model, m_services.log, m_services.open);
  meaning->addWidget(m_explanation);
  m_pageLink = new LinkButton({}, content);
  m_pageLink->setObjectName(QStringLiteral("detail-link"));
  m_pageLink->setFont(UITheme::subFont());
  meaning->addWidget(m_pageLink, 0, Qt::AlignLeft);
  connect(m_pageLink, &QPushButton::clicked, this, [this] {
    if (m_page && m_services.open) m_services.open(m_page->url);
  });
  stack->addStretch(1);
  scroll->setWidget(content);
  root->addWidget(scroll, 1);

  connect(&m_model, &PanelModel::snapshotChanged, this, &InspectionDetail::redraw);
  connect(&m_model, &PanelModel::deepChanged, this, &InspectionDetail::redraw);
  connect(&shell::LocalizationManager::shared(), &shell::LocalizationManager::languageChanged, this,
          &InspectionDetail::redraw);
  redraw();
}

void InspectionDetail::focusPage() { m_scroll->setFocus(Qt::OtherFocusReason); }

bool InspectionDetail::isBackKey(const QKeyEvent& event) {
  return event.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_BracketLeft);
}

bool InspectionDetail::event(QEvent* event) {
  // Ctrl+[ with the focus on the page is the page's Back: claiming it here keeps it from a
  // window shortcut on the same key (the settings window's history Back), and it comes back as a
  // key press.
  if (event->type() == QEvent::ShortcutOverride && isBackKey(*static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void InspectionDetail::keyPressEvent(QKeyEvent* event) {
  if (isBackKey(*event)) {
    event->accept();
    emit goBack();
    return;
  }
  QWidget::keyPressEvent(event);
}

void InspectionDetail::setRow(auditcore::Finding row) {
  m_row = std::move(row);
  redraw();
}

void InspectionDetail::redraw() {
  const PanelText text = PanelText::current();
  m_title->setText(text.text("details"));
  m_scroll->setAccessibleName(m_title->text());
  const QString back = shell::SettingsStrings::text("back");
  m_back->setText(literalMnemonicText(back));
  m_back->setAccessibleName(back);
  m_card->setContent(InspectionCardContent::of(m_row, text));
  m_category->setText(text.text(m_row.category));
  fillFacts(text);
  fillComparison(text);
  m_meaningHeading->setText(text.text("meaning"));

  const auditcore::FindingGuidance guidance(m_row, text.language());
  m_explanation->setGuidance(
      {shell::toQString(guidance.meaning()), guidance.guide().text(),
       guidance.prompt() ? std::optional(shell::toQString(*guidance.prompt())) : std::nullopt},
      text);
  const std::optional<std::string> link = m_row.link(m_services.pages);
  m_page = link ? trustedPage(*link) : std::nullopt;
  m_pageLink->setLinkText(m_page ? m_page->host : QString());
  m_pageLink->setVisible(m_page.has_value());
}

void InspectionDetail::fillFacts(const PanelText& text) {
  clear(m_facts);
  QWidget* frame = m_facts->parentWidget();
  for (const FactRow& fact : detailFacts(m_row, m_model.snapshot(), text)) {
    m_facts->addWidget(factRow(fact, frame));
  }
  if (const auto info = detailInfo(m_row)) {
    StyledLabel* label = textLine(*info, UITheme::fingerprintFont(), frame);
    label->setObjectName(QStringLiteral("detail-info"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_facts->addWidget(label);
  }
  if (const auto team = teamAppsLine(m_row, text)) {
    m_facts->addWidget(textLine(*team, UITheme::subFont(), frame));
  }
}

void InspectionDetail::fillComparison(const PanelText& text) {
  clear(m_comparison);
  const std::vector<FactRow> rows = comparisonRows(m_row, m_model.snapshot(), m_model.deep(), text);
  m_compareHeading->setText(text.text("compare"));
  m_compareHeading->setVisible(!rows.empty());
  m_compareCard->setVisible(!rows.empty());
  for (const FactRow& row : rows) m_comparison->addWidget(factRow(row, m_compareCard));
}

}  // namespace zorvan::panel
