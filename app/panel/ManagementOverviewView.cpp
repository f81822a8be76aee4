/*
 * Shows the overview tab as a scroll area whose page holds an enrollment card and an optional
 * security card. redraw() computes an OverviewContent from the model. It rebuilds the page with
 * build() only when that content's shape differs from the last one shown, then always writes the
 * texts, colours and icons with fill(). Page keeps raw pointers into the current page and is reset
 * on every build, so fill() finds only that page's widgets. The tile hover state lives in m_hover,
 * outside the page, so it survives rebuilds.
 */
#include "app/panel/ManagementOverviewView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/panel/GlassFrame.h"
#include "app/panel/LinkButton.h"
#include "app/panel/OverviewSecurityRowButton.h"
#include "app/panel/OverviewTileButton.h"
#include "app/panel/PlainToolTipWidget.h"
#include "app/panel/SwitchButton.h"
#include "app/panel/logic/UITheme.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/managers/LocalizationManager.h"

namespace zorvan::panel {

namespace {

constexpr qreal kCardRadius = 14;
constexpr qreal kTitleSize = 32;
constexpr qreal kIconSize = 28;
constexpr qreal kRowFontSize = 12;
// The room the title has on one line: the panel less its padding, the card's and the icon's.
constexpr int kTitleWidth = 360 - 2 * 16 - 2 * 14 - 37;
// Identity values wider than this are elided in the middle; the full value stays in the tooltip.
constexpr int kIdentityValueWidth = 190;

// Plain text, so a value such as a device name is never read as rich text.
QLabel* textLabel(const QFont& font, QWidget* parent = nullptr) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  return label;
}

// Replaces only the WindowText role, so the rest of the inherited palette stays.
void setColor(QWidget& widget, const QColor& color) {
  QPalette colors = widget.palette();
  colors.setColor(QPalette::WindowText, color);
  widget.setPalette(colors);
}

}  // namespace

ManagementOverviewView::ManagementOverviewView(MainPanelModel& model, QStringList enabled,
                                               Open open, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_enabled(std::move(enabled)), m_open(std::move(open)) {
  setObjectName(QStringLiteral("overview"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A transparent viewport lets the panel background show behind the glass cards.
  viewport()->setAutoFillBackground(false);
  connect(&model, &PanelModel::snapshotChanged, this, &ManagementOverviewView::redraw);
  connect(&model, &MainPanelModel::scanningChanged, this, &ManagementOverviewView::redraw);
  connect(&model, &MainPanelModel::failureChanged, this, &ManagementOverviewView::redraw);
  connect(&shell::LocalizationManager::shared(), &shell::LocalizationManager::languageChanged, this,
          &ManagementOverviewView::redraw);
  // The first redraw builds the first page, since m_shown is still empty.
  redraw();
}

void ManagementOverviewView::setEnabledChecks(QStringList enabled) {
  // An equal list leaves the page as it is, so the frequent calls from MainPanelView cost nothing.
  if (enabled == m_enabled) return;
  m_enabled = std::move(enabled);
  redraw();
}

void ManagementOverviewView::redraw() {
  const PanelText text = PanelText::current();
  const OverviewContent content =
      OverviewContent::of(m_model.snapshot(), m_model.failure(), m_enabled, text);
  setAccessibleName(text.text("tabOverview"));
  if (!m_shown || !sameOverviewShape(*m_shown, content)) build(content);
  fill(content, text);
  // Stored after fill() so the next redraw compares against what is on screen.
  m_shown = content;
}

void ManagementOverviewView::build(const OverviewContent& content) {
  // The scroll position is read before the page is replaced and restored after setWidget.
  const int scroll = verticalScrollBar()->value();
  // Resets every pointer, so the optional parts (icon, hint, scan, seeAll) stay null unless this
  // page creates them; fill() tests for null.
  m_parts = Page{};
  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(16, 10, 16, 10);
  layout->setSpacing(10);
  layout->addWidget(enrollmentCard(content));
  if (content.security) layout->addWidget(securityCardWidget(*content.security));
  layout->addStretch(1);

  // The old page leaves the tree at once, so nothing finds its widgets any more.
  if (QWidget* old = takeWidget()) {
    old->hide();
    old->setParent(nullptr);
    // Deferred deletion: build can run from a click on the old page, such as the scan button,
    // whose emission is still under way.
    old->deleteLater();
  }
  setWidget(page);
  verticalScrollBar()->setValue(scroll);
}

QWidget* ManagementOverviewView::enrollmentCard(const OverviewContent& content) {
  // The cards and their widgets are created without parents; adding them to layouts reparents them
  // into the page.
  auto* card = new GlassFrame(LiquidGlassCardModifier{kCardRadius, false, false});
  card->setObjectName(QStringLiteral("overview-enrollment-card"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  m_parts.heading = textLabel(UITheme::bodyFont());
  header->addWidget(m_parts.heading);
  header->addStretch(1);
  m_parts.spinner = new MiniSpinner;
  m_parts.spinner->setObjectName(QStringLiteral("overview-progress"));
  header->addWidget(m_parts.spinner);
  layout->addLayout(header);
  layout->addSpacing(12);

  auto* title = new QHBoxLayout;
  title->setSpacing(9);
  title->setContentsMargins(0, 0, 0, 8);
  if (content.enrollment.icon) {
    m_parts.icon = new QLabel;
    m_parts.icon->setObjectName(QStringLiteral("overview-enrollment-icon"));
    title->addWidget(m_parts.icon);
  }
  m_parts.title = textLabel(UITheme::systemFont(kTitleSize, QFont::Bold));
  m_parts.title->setObjectName(QStringLiteral("overview-enrollment"));
  title->addWidget(m_parts.title, 1);
  layout->addLayout(title);

  const auto addHint = [&] {
    m_parts.hint = textLabel(UITheme::subFont());
    m_parts.hint->setWordWrap(true);
    layout->addWidget(m_parts.hint);
  };
  const auto addRows = [&](int top) {
    auto* block = new QVBoxLayout;
    block->setContentsMargins(0, top, 0, 0);
    block->setSpacing(6);
    for (const IdentityRow& row : content.identity) {
      auto* line = new QHBoxLayout;
      line->setSpacing(6);
      QLabel* label = textLabel(UITheme::systemFont(kRowFontSize));
      line->addWidget(label);
      line->addStretch(1);
      QLabel* value = textLabel(UITheme::systemFont(kRowFontSize, QFont::Medium));
      value->setObjectName(row.objectName);
      value->setTextInteractionFlags(Qt::TextSelectableByMouse);
      value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      line->addWidget(value, 2);
      block->addLayout(line);
      m_parts.identity.emplace_back(label, value);
    }
    layout->addLayout(block);
  };
  // Identity rows come right under the title (top margin 4), or after the hint when personal (12).
  // Only the personal and unknown bodies have a hint, which is why fill() picks "personalHint" or
  // else "unknownHint".
  switch (content.enrollment.body) {
    case EnrollmentBody::identity:
      addRows(4);
      break;
    case EnrollmentBody::personal:
      addHint();
      addRows(12);
      break;
    case EnrollmentBody::unknown:
      addHint();
      m_parts.scan = new QPushButton;
      m_parts.scan->setObjectName(QStringLiteral("overview-scan"));
      m_parts.scan->setFont(UITheme::subFont());
      connect(m_parts.scan, &QPushButton::clicked, this, [this] { m_model.runScan({}, "manual"); });
      layout->addSpacing(8);
      layout->addWidget(m_parts.scan, 0, Qt::AlignLeft);
      break;
    case EnrollmentBody::none:
      break;
  }
  layout->addSpacing(14);

  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(6);
  for (const MetricTile& tile : content.tiles) {
    auto* button = new OverviewTileButton(tile, card);
    const QString id = tile.id;
    // The hover is recorded by tile id in m_hover and then applied to every tile. This way it
    // outlives the buttons when the page is rebuilt.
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
    m_parts.tiles.push_back(button);
  }
  layout->addLayout(tiles);
  return card;
}

QWidget* ManagementOverviewView::securityCardWidget(const SecurityCard& card) {
  auto* frame = new GlassFrame(LiquidGlassCardModifier{kCardRadius, false, false});
  frame->setObjectName(QStringLiteral("overview-security"));
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(7);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 1);
  m_parts.securityHeading = textLabel(UITheme::bodyBoldFont());
  header->addWidget(m_parts.securityHeading);
  header->addStretch(1);
  if (card.seeAll) {
    m_parts.seeAll = new LinkButton;
    m_parts.seeAll->setObjectName(QStringLiteral("overview-seeAll"));
    m_parts.seeAll->setFont(UITheme::subFont());
    connect(m_parts.seeAll, &QPushButton::clicked, this,
            [this] { m_open(QStringLiteral("security")); });
    header->addWidget(m_parts.seeAll);
  }
  layout->addLayout(header);
  for (const SecurityRow& row : card.rows) {
    auto* button = new OverviewSecurityRowButton(row, frame);
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { m_open(button->row().opens); });
    layout->addWidget(button);
    m_parts.securityRows.push_back(button);
  }
  return frame;
}

// fill() pairs the content's rows and tiles with the page's widgets by position. It therefore
// depends on the shape being unchanged since the last build.
void ManagementOverviewView::fill(const OverviewContent& content, const PanelText& text) {
  const QPalette& colors = palette();
  const QColor secondary = UITheme::foreground(colors, UITheme::Foreground::secondary);
  const QColor primary = colors.color(QPalette::WindowText);

  m_parts.heading->setText(text.text("deviceManagement"));
  setColor(*m_parts.heading, secondary);
  m_parts.spinner->setVisible(m_model.scanning());

  const EnrollmentPresentation& shown = content.enrollment;
  // The icon label exists only when build saw an icon; both checks guard against a content whose
  // icon has since been removed.
  if (m_parts.icon != nullptr && shown.icon) {
    m_parts.icon->setPixmap(QPixmap::fromImage(
        shell::symbolImage(*shown.icon, kIconSize, overviewColor(shown.iconTone, colors),
                           shell::SymbolWeight::medium, devicePixelRatioF())));
  }
  const QString title = text.text(shown.titleKey.toStdString());
  m_parts.title->setText(title);
  m_parts.title->setAccessibleName(title);
  setColor(*m_parts.title, primary);
  // One line that shrinks (down to 0.56) before it would be cut.
  QFont titleFont;
  for (qreal size = kTitleSize; size >= kTitleSize * 0.56; size -= 1) {
    titleFont = UITheme::systemFont(size, QFont::Bold);
    if (QFontMetricsF(titleFont).horizontalAdvance(title) <= kTitleWidth) break;
  }
  m_parts.title->setFont(titleFont);

  for (std::size_t i = 0; i < m_parts.identity.size(); ++i) {
    const IdentityRow& row = content.identity[i];
    auto [label, value] = m_parts.identity[i];
    label->setText(row.label);
    setColor(*label, secondary);
    value->setText(
        QFontMetrics(value->font()).elidedText(row.value, Qt::ElideMiddle, kIdentityValueWidth));
    setPlainToolTip(*value, row.value);
    // Values present in the content use the primary colour; placeholders stay secondary.
    setColor(*value, row.present ? primary : secondary);
  }
  if (m_parts.hint != nullptr) {
    m_parts.hint->setText(
        text.text(shown.body == EnrollmentBody::personal ? "personalHint" : "unknownHint"));
    setColor(*m_parts.hint, secondary);
  }
  if (m_parts.scan != nullptr) {
    // The button text has its "&" doubled so it shows as written, while the accessible name gets
    // the raw text.
    m_parts.scan->setText(literalMnemonicText(text.text("scan")));
    m_parts.scan->setAccessibleName(text.text("scan"));
  }
  for (std::size_t i = 0; i < m_parts.tiles.size(); ++i)
    m_parts.tiles[i]->setTile(content.tiles[i]);
  // Applies the kept hover again after setTile has refreshed each tile.
  hoverChanged();

  // Without a security card, build created none of its widgets, so the rest must not run.
  if (!content.security) return;
  m_parts.securityHeading->setText(text.text("securityOverview"));
  setColor(*m_parts.securityHeading, primary);
  if (m_parts.seeAll != nullptr) {
    // Only the link text gets the trailing single right angle quotation mark; the accessible name
    // stays without it.
    m_parts.seeAll->setLinkText(text.text("seeAll") + QStringLiteral(" \u203A"));
    m_parts.seeAll->setAccessibleName(text.text("seeAll"));
  }
  for (std::size_t i = 0; i < m_parts.securityRows.size(); ++i) {
    m_parts.securityRows[i]->setRow(content.security->rows[i]);
  }
}

void ManagementOverviewView::hoverChanged() {
  for (OverviewTileButton* tile : m_parts.tiles) {
    // Each tile's hover is set from the shared record, so at most the recorded tiles show as
    // hovered.
    tile->setHovered(m_hover.isHovered(tile->tile().id));
  }
}

}  // namespace zorvan::panel
