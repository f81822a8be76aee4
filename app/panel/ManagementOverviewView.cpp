#include "app/panel/ManagementOverviewView.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "app/panel/GlassFrame.h"
#include "app/panel/LinkButton.h"
#include "app/panel/PlainToolTipWidget.h"
#include "app/panel/StyledLabel.h"
#include "app/panel/SwitchButton.h"
#include "app/panel/logic/GlassSurface.h"
#include "app/panel/logic/UITheme.h"
#include "app/shell/LocalizationManager.h"
#include "app/shell/symbols/Symbols.h"

namespace zorvan::panel {

namespace {

constexpr qreal kCardRadius = 14;
constexpr qreal kTileRadius = 8;
constexpr qreal kTitleSize = 32;
constexpr qreal kIconSize = 28;
constexpr qreal kRowFontSize = 12;

QColor toneColor(OverviewTone tone, const QPalette& palette) {
  switch (tone) {
    case OverviewTone::primary:
      return palette.color(QPalette::WindowText);
    case OverviewTone::secondary:
      return UITheme::foreground(palette, UITheme::Foreground::secondary);
    case OverviewTone::accent:
      return UITheme::accent(palette);
    case OverviewTone::green:
      return UITheme::green(palette);
    case OverviewTone::orange:
      return UITheme::orange(palette);
  }
  return palette.color(QPalette::WindowText);
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color,
                  QWidget* parent = nullptr) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  QPalette colors = label->palette();
  colors.setColor(QPalette::WindowText, color);
  label->setPalette(colors);
  return label;
}

// A metric tile: the number over its label on a glass card, highlighted while hovered.
class TileButton final : public QAbstractButton {
 public:
  TileButton(const MetricTile& tile, QWidget* parent) : QAbstractButton(parent), m_tile(tile) {
    setObjectName(tile.objectName);
    setAccessibleName(tile.label + u' ' + tile.number);
    setPlainToolTip(*this, tile.toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(7 + QFontMetricsF(numberFont()).height() + 3 +
                                              QFontMetricsF(labelFont()).height() + 7)));
  }
  std::function<void(bool)> onHover;
  void setHovered(bool hovered) {
    m_hovered = hovered;
    update();
  }
  const QString& id() const { return m_tile.id; }

 protected:
  static QFont numberFont() { return UITheme::systemFont(18, QFont::Bold); }
  static constexpr qreal kLabelSize = 10.5;
  static QFont labelFont() { return UITheme::systemFont(kLabelSize, QFont::Medium); }
  void enterEvent(QEnterEvent* event) override {
    QAbstractButton::enterEvent(event);
    if (onHover) onHover(true);
  }
  void leaveEvent(QEvent* event) override {
    QAbstractButton::leaveEvent(event);
    if (onHover) onHover(false);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintSurface(painter, card,
                 LiquidGlassCardModifier{kTileRadius, m_hovered, true}.style(palette()));
    const QRectF inner = card.adjusted(8, 7, -8, -7);
    painter.setFont(numberFont());
    painter.setPen(toneColor(m_tile.tone, palette()));
    const QFontMetricsF numbers(numberFont());
    painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), numbers.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_tile.number);
    // The label shrinks down to 0.7 of its size before it is cut.
    QFont label = labelFont();
    for (qreal size = kLabelSize; size > kLabelSize * 0.7 && QFontMetricsF(label).horizontalAdvance(
                                                                 m_tile.label) > inner.width();
         size -= 0.5) {
      label = UITheme::systemFont(size - 0.5, QFont::Medium);
    }
    painter.setFont(label);
    painter.setPen(UITheme::foreground(palette(), UITheme::Foreground::secondary));
    const QFontMetricsF labels(label);
    painter.drawText(
        QRectF(inner.left(), inner.top() + numbers.height() + 3, inner.width(), labels.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        labels.elidedText(m_tile.label, Qt::ElideRight, inner.width()));
  }

 private:
  MetricTile m_tile;
  bool m_hovered = false;
};

// A security row: icon, label, spacer, optional green dot, value; the whole row is the button.
class SecurityRowButton final : public QAbstractButton {
 public:
  SecurityRowButton(const SecurityRow& row, QWidget* parent) : QAbstractButton(parent), m_row(row) {
    setObjectName(row.objectName);
    setAccessibleName(row.label + u' ' + row.value);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(19);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = UITheme::foreground(palette(), UITheme::Foreground::secondary);
    painter.drawImage(QPointF(0, (height() - 12) / 2.0),
                      shell::symbolImage(m_row.icon, 12, secondary, shell::SymbolWeight::regular,
                                         devicePixelRatioF()));
    const QFont valueFont = UITheme::subBoldFont();
    const qreal valueWidth = QFontMetricsF(valueFont).horizontalAdvance(m_row.value);
    qreal right = width() - valueWidth;
    painter.setFont(valueFont);
    painter.setPen(toneColor(m_row.tone, palette()));
    painter.drawText(QRectF(right, 0, valueWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_row.value);
    if (m_row.dot) {
      right -= 7 + 6;
      painter.setPen(Qt::NoPen);
      painter.setBrush(UITheme::green(palette()));
      painter.drawEllipse(QRectF(right, (height() - 6) / 2.0, 6, 6));
    }
    const QFont labelFont = UITheme::systemFont(kRowFontSize);
    painter.setFont(labelFont);
    painter.setPen(palette().color(QPalette::WindowText));
    const qreal labelLeft = 15 + 7;
    const qreal labelWidth = std::max<qreal>(0, right - 3 - labelLeft);
    painter.drawText(QRectF(labelLeft, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(labelFont).elidedText(m_row.label, Qt::ElideRight, labelWidth));
  }

 private:
  SecurityRow m_row;
};

}  // namespace

ManagementOverviewView::ManagementOverviewView(MainPanelModel& model, QStringList enabled,
                                               Open open, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_enabled(std::move(enabled)), m_open(std::move(open)) {
  setObjectName(QStringLiteral("overview"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  connect(&model, &PanelModel::snapshotChanged, this, &ManagementOverviewView::redraw);
  connect(&model, &MainPanelModel::scanningChanged, this, &ManagementOverviewView::redraw);
  connect(&model, &MainPanelModel::failureChanged, this, &ManagementOverviewView::redraw);
  connect(&shell::LocalizationManager::shared(), &shell::LocalizationManager::languageChanged, this,
          &ManagementOverviewView::redraw);
  redraw();
}

void ManagementOverviewView::setEnabledChecks(QStringList enabled) {
  if (enabled == m_enabled) return;
  m_enabled = std::move(enabled);
  redraw();
}

void ManagementOverviewView::redraw() {
  const PanelText text = PanelText::current();
  const auditcore::ManagementOverview summary(m_model.snapshot());
  const bool awaiting = awaitingFirstResult(m_model.snapshot(), m_model.failure());
  const int scroll = verticalScrollBar()->value();
  setAccessibleName(text.text("tabOverview"));

  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(16, 10, 16, 10);
  layout->setSpacing(10);
  layout->addWidget(enrollmentCard(summary, awaiting, text));
  if (const std::optional<SecurityCard> card = securityCard(summary, m_enabled, awaiting, text))
    layout->addWidget(securityCardWidget(*card, text));
  layout->addStretch(1);

  // The old page leaves the tree at once, so nothing finds its widgets any more.
  if (QWidget* old = takeWidget()) {
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  }
  setWidget(page);
  m_page = page;
  verticalScrollBar()->setValue(scroll);
}

QWidget* ManagementOverviewView::enrollmentCard(const auditcore::ManagementOverview& summary,
                                                bool awaiting, const PanelText& text) {
  const QPalette& colors = palette();
  const QColor secondary = UITheme::foreground(colors, UITheme::Foreground::secondary);
  const QColor primary = colors.color(QPalette::WindowText);
  const EnrollmentPresentation shown = enrollmentPresentation(summary.enrolled(), awaiting);

  auto* card = new GlassFrame(LiquidGlassCardModifier{kCardRadius, false, false});
  card->setObjectName(QStringLiteral("overview-enrollment-card"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  header->addWidget(textLabel(text.text("deviceManagement"), UITheme::bodyFont(), secondary));
  header->addStretch(1);
  if (m_model.scanning()) {
    auto* spinner = new MiniSpinner;
    spinner->setObjectName(QStringLiteral("overview-progress"));
    header->addWidget(spinner);
  }
  layout->addLayout(header);
  layout->addSpacing(12);

  auto* title = new QHBoxLayout;
  title->setSpacing(9);
  title->setContentsMargins(0, 0, 0, 8);
  if (shown.icon) {
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("overview-enrollment-icon"));
    icon->setPixmap(QPixmap::fromImage(
        shell::symbolImage(*shown.icon, kIconSize, toneColor(shown.iconTone, colors),
                           shell::SymbolWeight::medium, devicePixelRatioF())));
    title->addWidget(icon);
  }
  const QString titleText = text.text(shown.titleKey.toStdString());
  QLabel* titleLabel = textLabel(titleText, UITheme::systemFont(kTitleSize, QFont::Bold), primary);
  titleLabel->setObjectName(QStringLiteral("overview-enrollment"));
  titleLabel->setAccessibleName(titleText);
  // One line that shrinks (down to 0.56) before it would be cut.
  QFont titleFont = titleLabel->font();
  for (qreal size = kTitleSize; size >= kTitleSize * 0.56; size -= 1) {
    titleFont = UITheme::systemFont(size, QFont::Bold);
    if (QFontMetricsF(titleFont).horizontalAdvance(titleText) <= 360 - 2 * 16 - 2 * 14 - 37) break;
  }
  titleLabel->setFont(titleFont);
  title->addWidget(titleLabel, 1);
  layout->addLayout(title);

  const std::vector<IdentityRow> rows = identityRows(summary, shown.body, text);
  auto addHint = [&](const char* key) {
    QLabel* hint = textLabel(text.text(key), UITheme::subFont(), secondary);
    hint->setWordWrap(true);
    layout->addWidget(hint);
  };
  auto addRows = [&](int top) {
    auto* block = new QVBoxLayout;
    block->setContentsMargins(0, top, 0, 0);
    block->setSpacing(6);
    for (const IdentityRow& row : rows) {
      auto* line = new QHBoxLayout;
      line->setSpacing(6);
      line->addWidget(textLabel(row.label, UITheme::systemFont(kRowFontSize), secondary));
      line->addStretch(1);
      QLabel* value = textLabel(row.value, UITheme::systemFont(kRowFontSize, QFont::Medium),
                                row.present ? primary : secondary);
      value->setObjectName(row.objectName);
      setPlainToolTip(*value, row.value);
      value->setTextInteractionFlags(Qt::TextSelectableByMouse);
      value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      value->setText(QFontMetrics(value->font()).elidedText(row.value, Qt::ElideMiddle, 190));
      line->addWidget(value, 2);
      block->addLayout(line);
    }
    layout->addLayout(block);
  };
  switch (shown.body) {
    case EnrollmentBody::identity:
      addRows(4);
      break;
    case EnrollmentBody::personal:
      addHint("personalHint");
      addRows(12);
      break;
    case EnrollmentBody::unknown: {
      addHint("unknownHint");
      auto* scan = new QPushButton(literalMnemonicText(text.text("scan")));
      scan->setObjectName(QStringLiteral("overview-scan"));
      scan->setAccessibleName(text.text("scan"));
      scan->setFont(UITheme::subFont());
      connect(scan, &QPushButton::clicked, this, [this] { m_model.runScan({}, "manual"); });
      layout->addSpacing(8);
      layout->addWidget(scan, 0, Qt::AlignLeft);
      break;
    }
    case EnrollmentBody::none:
      break;
  }
  layout->addSpacing(14);

  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(6);
  for (const MetricTile& tile : metricTiles(summary, m_enabled, text)) {
    auto* button = new TileButton(tile, card);
    button->setHovered(m_hover.isHovered(tile.id));
    const QString id = tile.id;
    button->onHover = [this, id](bool inside) {
      if (inside) {
        m_hover.enter(id);
      } else {
        m_hover.leave(id);
      }
      hoverChanged();
    };
    connect(button, &QAbstractButton::clicked, this, [this, id] { m_open(id); });
    tiles->addWidget(button, 1);
  }
  layout->addLayout(tiles);
  return card;
}

void ManagementOverviewView::hoverChanged() {
  if (m_page == nullptr) return;
  for (QAbstractButton* button : m_page->findChildren<QAbstractButton*>()) {
    if (auto* tile = dynamic_cast<TileButton*>(button)) {
      tile->setHovered(m_hover.isHovered(tile->id()));
    }
  }
}

QWidget* ManagementOverviewView::securityCardWidget(const SecurityCard& card,
                                                    const PanelText& text) {
  auto* frame = new GlassFrame(LiquidGlassCardModifier{kCardRadius, false, false});
  frame->setObjectName(QStringLiteral("overview-security"));
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(7);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 1);
  header->addWidget(textLabel(text.text("securityOverview"), UITheme::bodyBoldFont(),
                              palette().color(QPalette::WindowText)));
  header->addStretch(1);
  if (card.seeAll) {
    auto* seeAll = new LinkButton(text.text("seeAll") + QStringLiteral(" \u203A"));
    seeAll->setObjectName(QStringLiteral("overview-seeAll"));
    seeAll->setAccessibleName(text.text("seeAll"));
    seeAll->setFont(UITheme::subFont());
    connect(seeAll, &QPushButton::clicked, this, [this] { m_open(QStringLiteral("security")); });
    header->addWidget(seeAll);
  }
  layout->addLayout(header);
  for (const SecurityRow& row : card.rows) {
    auto* button = new SecurityRowButton(row, frame);
    const QString opens = row.opens;
    connect(button, &QAbstractButton::clicked, this, [this, opens] { m_open(opens); });
    layout->addWidget(button);
  }
  return frame;
}

}  // namespace zorvan::panel
