#include "app/panel/TimelineViewPanel.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/panel/EmptyPanel.h"
#include "app/panel/GlassFrame.h"
#include "app/panel/LinkButton.h"
#include "app/panel/PeriodSegmentButton.h"
#include "app/panel/RowLayout.h"
#include "app/panel/StyledLabel.h"
#include "app/panel/SummaryCard.h"
#include "app/panel/logic/SummaryCardModel.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/text/QtText.h"

namespace zorvan::panel {
namespace {

using Item = ChangeListModel::Item;
using UITheme::Foreground;

constexpr int kChecksPadding = 11;
constexpr int kChecksSpacing = 8;
constexpr int kSummarySpacing = 6;
constexpr qreal kChevronSize = 9;

// Paints change rows; the other rows are widgets placed over their items, measured here.
class ChangeRowDelegate final : public QStyledItemDelegate {
 public:
  ChangeRowDelegate(const ChangeListModel& list, QListView& view)
      : QStyledItemDelegate(&view), m_list(list), m_view(view) {}

  QSize sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& index) const override {
    const int width = m_view.viewport()->width();
    const int gap = index.row() == m_list.rowCount() - 1 ? TimelineViewPanel::kBottomPadding
                                                         : TimelineViewPanel::kRowSpacing;
    if (m_list.itemAt(index.row()) != Item::change) {
      QWidget* widget = m_view.indexWidget(index);
      const int height = widget == nullptr             ? 0
                         : widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                                       : widget->sizeHint().height();
      return {width, height + gap};
    }
    const qreal height = ChangeRowPainter::heightForWidth(
        m_list.contentAt(index.row()), width - 2.0 * TimelineViewPanel::kPaddingX);
    return {width, static_cast<int>(std::ceil(height)) + gap};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (m_list.itemAt(index.row()) != Item::change) return;
    const int gap = index.row() == m_list.rowCount() - 1 ? TimelineViewPanel::kBottomPadding
                                                         : TimelineViewPanel::kRowSpacing;
    const QRectF rect =
        QRectF(option.rect)
            .adjusted(TimelineViewPanel::kPaddingX, 0, -TimelineViewPanel::kPaddingX, -gap);
    painter->save();
    m_painter.paint(*painter, rect, m_list.contentAt(index.row()), option.palette);
    painter->restore();
  }

 private:
  const ChangeListModel& m_list;
  QListView& m_view;
  mutable ChangeRowPainter m_painter;
};

// A widget over a list item: the panel's side padding and the gap below it, inside.
QWidget* itemContainer(QWidget* content, int gap, QWidget* parent) {
  auto* container = new QWidget(parent);
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(TimelineViewPanel::kPaddingX, 0, TimelineViewPanel::kPaddingX, gap);
  layout->addWidget(content);
  QSizePolicy policy = container->sizePolicy();
  policy.setHeightForWidth(true);
  container->setSizePolicy(policy);
  return container;
}

StyledLabel* label(const QString& text, const QFont& font, Foreground style, QWidget* parent) {
  auto* result = new StyledLabel(style, parent);
  result->setFont(font);
  result->setText(text);
  return result;
}

}  // namespace

TimelineViewPanel::TimelineViewPanel(PanelModel& model, WallClock clock, QWidget* parent)
    : QWidget(parent), m_model(model), m_list(new ChangeListModel(model, std::move(clock), this)) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(kPaddingX, kHeaderPaddingY, kPaddingX, kHeaderPaddingY);
  header->setSpacing(UITheme::kSpace12);
  auto* period = new QButtonGroup(this);
  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  const auto segment = [&](const char* name, int days) {
    auto* button = new PeriodSegmentButton(this);
    button->setObjectName(QString::fromUtf8(name));
    button->setChecked(days == 7);
    period->addButton(button, days);
    segments->addWidget(button, 1);
    connect(button, &QAbstractButton::toggled, this, [this, days](bool on) {
      if (on) m_list->setDays(days);
    });
    return button;
  };
  m_days7 = segment("timeline-days7", 7);
  m_days30 = segment("timeline-days30", 30);
  header->addLayout(segments, 1);

  m_export = new QToolButton(this);
  m_export->setObjectName(QStringLiteral("timeline-export"));
  m_export->setPopupMode(QToolButton::InstantPopup);
  m_export->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_export->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_menu = new QMenu(m_export);
  m_export->setMenu(m_menu);
  header->addWidget(m_export);
  root->addLayout(header);

  m_view = new QListView(this);
  m_view->setObjectName(QStringLiteral("timeline-list"));
  m_view->setFrameShape(QFrame::NoFrame);
  m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_view->setSelectionMode(QAbstractItemView::NoSelection);
  m_view->setResizeMode(QListView::Adjust);
  m_view->setLayoutMode(QListView::Batched);
  m_view->setBatchSize(64);
  m_view->setMouseTracking(false);
  m_view->viewport()->setAutoFillBackground(false);
  m_view->setAutoFillBackground(false);
  m_view->setModel(m_list);
  m_view->setItemDelegate(new ChangeRowDelegate(*m_list, *m_view));
  connect(m_list, &QAbstractItemModel::modelAboutToBeReset, this,
          &TimelineViewPanel::rememberPlace);
  connect(m_list, &QAbstractItemModel::modelReset, this, [this] {
    installRowWidgets();
    restorePlace();
  });
  // Each batch of the layout grows the scroll range.
  connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          &TimelineViewPanel::restorePlace);
  root->addWidget(m_view, 1);

  connect(&m_model, &PanelModel::eventsChanged, this, [this] { m_list->refresh(); });
  connect(&m_model, &PanelModel::snapshotChanged, this, [this] { m_list->refresh(); });
  connect(&shell::LocalizationManager::shared(), &shell::LocalizationManager::languageChanged, this,
          &TimelineViewPanel::redraw);
  redraw();
}

void TimelineViewPanel::setTimeZone(const QByteArray& timeZone) {
  m_timeZone = timeZone;
  redraw();
}

void TimelineViewPanel::redraw() {
  const PanelText text = PanelText::current();
  m_days7->setText(literalMnemonicText(text.text("days7")));
  m_days30->setText(literalMnemonicText(text.text("days30")));
  for (QAbstractButton* button : {m_days7, m_days30}) {
    button->setAccessibleName(text.text(button == m_days7 ? "days7" : "days30"));
  }
  const QString exportText = text.text("export");
  m_export->setText(literalMnemonicText(exportText));
  m_export->setAccessibleName(exportText);
  m_export->setIcon(QIcon(QPixmap::fromImage(shell::symbolImage(
      u"square.and.arrow.up", 14, UITheme::accent(palette()), shell::SymbolWeight::regular, 2.0))));
  m_view->setAccessibleName(text.text("history"));

  m_menu->clear();
  m_menu->addAction(QStringLiteral("Markdown"), this,
                    [this] { m_model.exportReport(m_list->days(), true); });
  m_menu->addAction(QStringLiteral("JSON"), this,
                    [this] { m_model.exportReport(m_list->days(), false); });
  m_menu->addSeparator();
  m_menu->addAction(literalMnemonicText(text.text("copy")), this,
                    [this] { exportSummaryImage(true); });
  m_menu->addAction(literalMnemonicText(text.text("image")), this,
                    [this] { exportSummaryImage(false); });
  m_menu->addAction(literalMnemonicText(text.text("exportLogs")), this,
                    [this] { m_model.exportDiagnostics(); });
  m_list->setText(text, m_timeZone);
}

void TimelineViewPanel::installRowWidgets() {
  const PanelText& text = m_list->text();
  for (int row = 0; row < m_list->firstChangeRow(); ++row) {
    const int gap = row == m_list->rowCount() - 1 ? kBottomPadding : kRowSpacing;
    QWidget* content = nullptr;
    switch (m_list->itemAt(row)) {
      case Item::summary:
        content = summaryLine(text);
        break;
      case Item::checks:
        content = checksBlock(text);
        break;
      case Item::empty:
        content = new EmptyPanel({QStringLiteral("clock.arrow.circlepath"), text.text("noChanges"),
                                  text.text("baselineHint")});
        break;
      case Item::change:
        continue;
    }
    m_view->setIndexWidget(m_list->index(row), itemContainer(content, gap, m_view->viewport()));
  }
  m_view->doItemsLayout();
}

void TimelineViewPanel::rememberPlace() {
  // A place still to be taken is where the reader is.
  if (m_place) return;
  Place place{std::nullopt, 0, m_view->verticalScrollBar()->value()};
  const QModelIndex top = m_view->indexAt(QPoint(m_view->viewport()->width() / 2, 0));
  if (const auditcore::Change* change = top.isValid() ? m_list->changeAt(top.row()) : nullptr) {
    place.change = change->id;
    place.top = m_view->visualRect(top).top();
  }
  m_place = place;
}

void TimelineViewPanel::restorePlace() {
  if (!m_place) return;
  QScrollBar* bar = m_view->verticalScrollBar();
  const int row = m_place->change ? m_list->rowOfChange(*m_place->change) : -1;
  if (row >= 0) {
    // Not laid out yet: a later batch brings it.
    const QRect rect = m_view->visualRect(m_list->index(row));
    if (!rect.isValid()) return;
    bar->setValue(bar->value() + rect.top() - m_place->top);
    m_place.reset();
    return;
  }
  bar->setValue(m_place->scroll);
  const bool laidOut = m_list->rowCount() == 0 ||
                       m_view->visualRect(m_list->index(m_list->rowCount() - 1)).isValid();
  if (bar->value() == m_place->scroll || laidOut) m_place.reset();
}

QWidget* TimelineViewPanel::summaryLine(const PanelText& text) {
  auto* line = new QWidget;
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSummarySpacing);
  layout->addWidget(
      label(text.text("history"), UITheme::bodyBoldFont(), Foreground::primary, line));
  const QLocale locale(shell::toQString(text.language().rawValue()));
  StyledLabel* count = label(locale.toString(m_list->changeCount()), UITheme::subFont(),
                             Foreground::secondary, line);
  count->setObjectName(QStringLiteral("timeline-count"));
  layout->addWidget(count);
  layout->addStretch(1);

  auto* toggle = new QToolButton(line);
  toggle->setObjectName(QStringLiteral("timeline-checks"));
  toggle->setCheckable(true);
  toggle->setChecked(m_list->expanded());
  toggle->setAutoRaise(true);
  toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toggle->setLayoutDirection(Qt::RightToLeft);  // the chevron after the text
  toggle->setFont(UITheme::subFont());
  const QString checks = text.text("checks");
  toggle->setText(literalMnemonicText(checks));
  toggle->setAccessibleName(checks);
  QPalette palette = toggle->palette();
  palette.setColor(QPalette::ButtonText, UITheme::accent(palette));
  toggle->setPalette(palette);
  toggle->setIcon(QIcon(QPixmap::fromImage(
      shell::symbolImage(m_list->expanded() ? u"chevron.up" : u"chevron.down", kChevronSize,
                         UITheme::accent(palette), shell::SymbolWeight::regular, 2.0))));
  toggle->setIconSize(QSize(static_cast<int>(kChevronSize), static_cast<int>(kChevronSize)));
  toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
  // Queued: the toggle lives in a row that the change replaces.
  connect(
      toggle, &QAbstractButton::toggled, this, [this](bool on) { m_list->setExpanded(on); },
      Qt::QueuedConnection);
  layout->addWidget(toggle);
  return line;
}

QWidget* TimelineViewPanel::checksBlock(const PanelText& text) {
  auto* block = new GlassFrame(LiquidGlassCardModifier{UITheme::kCardCornerRadius, false, false});
  block->setObjectName(QStringLiteral("timeline-checks-block"));
  block->setFont(UITheme::subFont());
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(kChecksPadding, kChecksPadding, kChecksPadding, kChecksPadding);
  layout->setSpacing(kChecksSpacing);
  const QFont font = UITheme::subFont();
  layout->addLayout(spreadRow(
      label(text.text("score"), font, Foreground::primary, block),
      label(scoreOutOf100(m_model.snapshot().score()), font, Foreground::primary, block)));
  StyledLabel* hint = label(text.text("scoreHint"), font, Foreground::secondary, block);
  hint->setWordWrap(true);
  layout->addWidget(hint);
  auto* divider = new QFrame(block);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  divider->setForegroundRole(QPalette::Mid);
  layout->addWidget(divider);
  for (const ProbeLine& probe : probeLines(m_model.snapshot(), text)) {
    auto* status = new QWidget(block);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    StyledLabel* word = label(probe.status, font, Foreground::secondary, status);
    word->setObjectName(QStringLiteral("probe-status-") + shell::toQString(probe.source));
    if (probe.alert) {
      // The orange of the palette in use, drawn through the label's primary style.
      QPalette palette = word->palette();
      palette.setColor(QPalette::WindowText, UITheme::orange(palette));
      word->setPalette(palette);
      word->setForeground(Foreground::primary);
    }
    statusLayout->addWidget(word);
    statusLayout->addWidget(label(probe.duration, font, Foreground::secondary, status));
    QLabel* name = label(probe.label, font, Foreground::primary, block);
    layout->addLayout(spreadRow(name, status));
  }
  auto* logs = new LinkButton(text.text("exportLogs"), block);
  logs->setObjectName(QStringLiteral("timeline-export-logs"));
  logs->setFont(font);
  connect(logs, &QPushButton::clicked, this, [this] { m_model.exportDiagnostics(); });
  layout->addWidget(logs, 0, Qt::AlignLeft);
  return block;
}

void TimelineViewPanel::exportSummaryImage(bool copy) {
  const SummaryCardValues values = SummaryCardValues::of(
      m_model.snapshot(), static_cast<int>(m_list->recent().size()), m_list->days());
  const QByteArray png =
      pngData(summaryImage(values, SummaryCardTexts::of(values, PanelText::current())));
  if (png.isEmpty()) return;
  if (copy) {
    copyPng(*QGuiApplication::clipboard(), png);
  } else {
    m_model.save(png, QStringLiteral("Zorvan.png"), shell::ContentType::png());
  }
}

}  // namespace zorvan::panel
