#include "app/panel/InspectionListView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/panel/ComparisonChip.h"
#include "app/panel/EmptyPanel.h"
#include "app/panel/GlassFrame.h"
#include "app/panel/InspectionRowDelegate.h"
#include "app/panel/LinkButton.h"
#include "app/panel/PlainToolTipWidget.h"
#include "app/panel/SwitchButton.h"
#include "app/panel/TimelineViewPanel.h"
#include "app/panel/logic/UITheme.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/text/QtText.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::panel {

namespace {

constexpr int kToolbarPaddingX = 16;
constexpr int kToolbarPaddingY = 10;
constexpr int kToolbarSpacing = 7;
constexpr int kBoxHeight = 28;
constexpr int kBoxPaddingX = 8;
constexpr qreal kBoxRadius = 8;
constexpr qreal kSearchFontSize = 11.5;
constexpr int kSymbolSize = 13;
constexpr int kChevronSize = 8;

QIcon symbolIcon(QStringView name, qreal size, const QColor& color,
                 shell::SymbolWeight weight = shell::SymbolWeight::regular) {
  return QIcon(QPixmap::fromImage(shell::symbolImage(name, size, color, weight, 2.0)));
}

QToolButton* clearButton(const QString& objectName, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setIconSize(QSize(kSymbolSize, kSymbolSize));
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
  return button;
}

// A coverage note with the Full Disk Access link under it.
class CoverageNoteItem final : public QWidget {
 public:
  CoverageNoteItem(const QString& text, const QString& link, QWidget* parent = nullptr)
      : QWidget(parent), m_text(text) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(InspectionRowDelegate::kPaddingX, 0,
                               InspectionRowDelegate::kPaddingX, InspectionRowDelegate::kSpacing);
    layout->setSpacing(4);
    m_note = new QWidget(this);
    layout->addWidget(m_note);
    m_link = new LinkButton(link, this);
    m_link->setObjectName(QStringLiteral("coverage-openFDA"));
    m_link->setFont(UITheme::subFont());
    layout->addWidget(m_link, 0, Qt::AlignLeft);
    m_note->installEventFilter(this);
  }
  LinkButton* link() const { return m_link; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const int inner = width - 2 * InspectionRowDelegate::kPaddingX;
    return InspectionRowDelegate::noteHeight(m_text, inner) + 4 + m_link->sizeHint().height() +
           InspectionRowDelegate::kSpacing;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_note && event->type() == QEvent::Paint) {
      QPainter painter(m_note);
      painter.setRenderHint(QPainter::Antialiasing);
      paintCoverageNote(painter, m_note->rect(), m_text, palette());
      return true;
    }
    if (watched == m_note && event->type() == QEvent::Resize) {
      m_note->setMinimumHeight(InspectionRowDelegate::noteHeight(m_text, m_note->width()));
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  QString m_text;
  QWidget* m_note;
  LinkButton* m_link;
};

// The empty panel inset and followed by the bottom padding.
class EmptyItem final : public QWidget {
 public:
  explicit EmptyItem(const EmptyPanelContent& content, QWidget* parent = nullptr)
      : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(InspectionRowDelegate::kPaddingX, 0,
                               InspectionRowDelegate::kPaddingX,
                               InspectionRowDelegate::kBottomPadding);
    m_panel = new EmptyPanel(content, this);
    m_panel->setObjectName(QStringLiteral("empty-panel"));
    layout->addWidget(m_panel);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    return m_panel->heightForWidth(width - 2 * InspectionRowDelegate::kPaddingX) +
           InspectionRowDelegate::kBottomPadding;
  }

 private:
  EmptyPanel* m_panel;
};

}  // namespace

InspectionListView::InspectionListView(MainPanelModel& model, QStringList categories,
                                       std::optional<QString> focus, contracts::AppLogger& logger,
                                       DetailServices services, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_list(std::move(categories), std::move(focus)),
      m_logger(logger),
      m_services(std::move(services)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (m_list.isTimeline()) {
    m_timeline = new TimelineViewPanel(model, systemNow, this);
    layout->addWidget(m_timeline);
    return;
  }
  m_stack = new QStackedWidget(this);
  layout->addWidget(m_stack);
  buildColumn();
  m_stack->addWidget(m_column);

  connect(&model, &PanelModel::snapshotChanged, this, &InspectionListView::reloadRows);
  connect(&model, &PanelModel::deepChanged, this, [this] {
    m_list.deepChanged();
    redraw();
  });
  shell::ProviderSettingsStore& store = model.providerSettings();
  connect(&store, &shell::ProviderSettingsStore::orderChanged, this, &InspectionListView::redraw);
  connect(&store, &shell::ProviderSettingsStore::providersSortedAlphabeticallyChanged, this,
          &InspectionListView::redraw);
  connect(&shell::LocalizationManager::shared(), &shell::LocalizationManager::languageChanged, this,
          [this] {
            relabel();
            reloadRows();
          });
  relabel();
  reloadRows();
}

InspectionListView::~InspectionListView() = default;

void InspectionListView::buildColumn() {
  m_column = new QWidget;
  m_column->setObjectName(QStringLiteral("inspection-column"));
  auto* column = new QVBoxLayout(m_column);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* toolbar = new QHBoxLayout;
  toolbar->setContentsMargins(kToolbarPaddingX, kToolbarPaddingY, kToolbarPaddingX,
                              kToolbarPaddingY);
  toolbar->setSpacing(kToolbarSpacing);
  toolbar->addWidget(buildSearchBox(), 1);
  if (m_list.offersTypeMenu()) toolbar->addWidget(buildTypeBox(), 1);
  column->addLayout(toolbar);
  if (m_list.isPrivacyOnly()) column->addWidget(buildPrivacyBar());

  m_rows = new InspectionRowsView(m_column);
  m_rows->setObjectName(QStringLiteral("inspection-rows"));
  m_items = new InspectionListItems(m_rows);
  m_rows->setModel(m_items);
  m_rows->setItemDelegate(new InspectionRowDelegate(m_rows));
  m_rows->setFrameShape(QFrame::NoFrame);
  m_rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_rows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_rows->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_rows->verticalScrollBar()->setSingleStep(20);
  m_rows->setResizeMode(QListView::Adjust);
  m_rows->setUniformItemSizes(false);
  m_rows->setMouseTracking(true);
  m_rows->viewport()->setAttribute(Qt::WA_Hover);
  m_rows->viewport()->setAutoFillBackground(false);
  m_rows->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  connect(m_rows, &InspectionRowsView::opened, this, &InspectionListView::openIndex);
  column->addWidget(m_rows, 1);
}

QWidget* InspectionListView::buildSearchBox() {
  m_searchBox = new GlassFrame(LiquidGlassInputModifier{false, kBoxRadius});
  m_searchBox->setFixedHeight(kBoxHeight);
  auto* box = new QHBoxLayout(m_searchBox);
  box->setContentsMargins(kBoxPaddingX, 0, kBoxPaddingX, 0);
  box->setSpacing(5);
  m_searchSymbol = new QLabel(m_searchBox);
  box->addWidget(m_searchSymbol);
  m_search = new QLineEdit(m_searchBox);
  m_search->setObjectName(QStringLiteral("filter-results"));
  m_search->setFrame(false);
  m_search->setFont(UITheme::systemFont(kSearchFontSize));
  m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
  m_search->installEventFilter(this);
  box->addWidget(m_search, 1);
  m_searchClear = clearButton(QStringLiteral("filter-clear"), m_searchBox);
  box->addWidget(m_searchClear);
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
    m_list.setQuery(text);
    redraw();
  });
  connect(m_searchClear, &QToolButton::clicked, this, [this] {
    m_list.clearSearch();
    m_search->clear();
    redraw();
  });
  return m_searchBox;
}

QWidget* InspectionListView::buildTypeBox() {
  m_typeBox = new GlassFrame(LiquidGlassInputModifier{false, kBoxRadius});
  m_typeBox->setFixedHeight(kBoxHeight);
  auto* box = new QHBoxLayout(m_typeBox);
  box->setContentsMargins(kBoxPaddingX, 0, kBoxPaddingX, 0);
  box->setSpacing(4);
  m_typeMenuButton = new QToolButton(m_typeBox);
  m_typeMenuButton->setObjectName(QStringLiteral("filter-groups"));
  m_typeMenuButton->setPopupMode(QToolButton::InstantPopup);
  m_typeMenuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_typeMenuButton->setAutoRaise(true);
  m_typeMenuButton->setFont(UITheme::subFont());
  m_typeMenuButton->setIconSize(QSize(kSymbolSize, kSymbolSize));
  m_typeMenuButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_typeMenuButton->setStyleSheet(
      QStringLiteral("QToolButton { border: none; padding: 0; text-align: left; }"
                     "QToolButton::menu-indicator { image: none; width: 0; }"));
  m_typeMenu = new QMenu(m_typeMenuButton);
  m_typeMenuButton->setMenu(m_typeMenu);
  box->addWidget(m_typeMenuButton, 1);
  m_typeClear = clearButton(QStringLiteral("filter-type-clear"), m_typeBox);
  box->addWidget(m_typeClear);
  m_typeChevron = new QLabel(m_typeBox);
  m_typeChevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->addWidget(m_typeChevron);
  connect(m_typeClear, &QToolButton::clicked, this, [this] {
    m_list.clearType();
    redraw();
  });
  return m_typeBox;
}

QWidget* InspectionListView::buildPrivacyBar() {
  m_privacyBar = new QWidget;
  m_privacyBar->setFont(UITheme::subFont());
  auto* bar = new QHBoxLayout(m_privacyBar);
  bar->setContentsMargins(kToolbarPaddingX, 0, kToolbarPaddingX, 9);
  bar->setSpacing(6);
  m_deep = new SwitchButton(QString(), m_privacyBar);
  m_deep->setObjectName(QStringLiteral("deep-scanning"));
  m_deep->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_deep->setMinimumWidth(SwitchButton::kTrackWidth);
  bar->addWidget(m_deep, 0);
  bar->addStretch(0);
  connect(m_deep, &QAbstractButton::toggled, this, [this](bool on) {
    if (on != m_model.deep()) m_model.setDeep(on);
  });
  for (bool symbols : {false, true}) {
    auto* row = new QWidget(m_privacyBar);
    row->setObjectName(symbols ? QStringLiteral("comparison-symbols")
                               : QStringLiteral("comparison-words"));
    auto* chips = new QHBoxLayout(row);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(5);
    for (std::string_view mode : {InspectionList::kCompare, InspectionList::kConflicts}) {
      auto* chip = new ComparisonChipButton(symbols, row);
      chips->addWidget(chip);
      m_chips.push_back(chip);
      const QString name = QString::fromLatin1(mode.data(), qsizetype(mode.size()));
      chip->setObjectName(QStringLiteral("comparison-") + name);
      connect(chip, &QAbstractButton::toggled, this, [this, name] {
        m_list.toggleComparison(name);
        redraw();
      });
    }
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bar->addWidget(row);
    (symbols ? m_symbolChips : m_wordChips) = row;
  }
  return m_privacyBar;
}

ListSettings InspectionListView::settings() const {
  const shell::ProviderSettingsStore& store = m_model.providerSettings();
  return {m_model.deep(), store.providersSortedAlphabetically(), store.order()};
}

void InspectionListView::relabel() {
  const PanelText text = PanelText::current();
  const QColor secondary = UITheme::foreground(palette(), UITheme::Foreground::secondary);
  m_searchSymbol->setPixmap(
      QPixmap::fromImage(shell::symbolImage(u"magnifyingglass", kSymbolSize, secondary,
                                            shell::SymbolWeight::regular, devicePixelRatioF())));
  m_search->setPlaceholderText(text.text("search"));
  m_search->setAccessibleName(text.text("search"));
  m_searchClear->setIcon(symbolIcon(u"xmark.circle.fill", kSymbolSize, secondary));
  const QString clearSearch = shell::SettingsStrings::text("clearSearch", text.language());
  m_searchClear->setAccessibleName(clearSearch);
  setPlainToolTip(*m_searchClear, clearSearch);
  if (m_typeBox != nullptr) {
    m_typeMenu->clear();
    m_typeMenu->addAction(literalMnemonicText(text.text("allTypes")), this, [this] {
      m_list.clearType();
      redraw();
    });
    for (const QString& category : m_list.categories()) {
      m_typeMenu->addAction(literalMnemonicText(text.text(category.toStdString())), this,
                            [this, category] {
                              m_list.chooseType(category);
                              redraw();
                            });
    }
    m_typeClear->setIcon(symbolIcon(u"xmark.circle.fill", kSymbolSize, secondary));
    m_typeClear->setAccessibleName(text.text("allTypes"));
    setPlainToolTip(*m_typeClear, text.text("allTypes"));
    m_typeChevron->setPixmap(QPixmap::fromImage(shell::symbolImage(
        u"chevron.down", kChevronSize, secondary, shell::SymbolWeight::bold, devicePixelRatioF())));
  }
  if (m_deep != nullptr) {
    m_deep->setLabel(text.text("deep"));
    setPlainToolTip(*m_deep, text.text("deepHint"));
  }
  QStringList names;
  for (const QString& category : m_list.categories())
    names.append(text.text(category.toStdString()));
  m_rows->setAccessibleName(names.join(QStringLiteral(", ")));
}

void InspectionListView::reloadRows() {
  if (m_timeline != nullptr) return;
  const PanelText text = PanelText::current();
  // The items keep the old rows alive until the redraw gives them the new ones, so the current
  // card is still read from the rows it was shown from.
  m_rowsData = std::make_shared<const InspectionRows>(
      m_model.snapshot(), text, QLocale(shell::toQString(text.language().rawValue())));
  redraw();
}

void InspectionListView::redraw() {
  if (m_timeline != nullptr || !m_rowsData) return;
  const bool typeChanged = m_shownType != m_list.selected();
  m_shownType = m_list.selected();
  refreshToolbar();
  refreshChips();
  refreshRows(typeChanged);
  refreshDetail();
}

void InspectionListView::refreshToolbar() {
  const bool active = m_search->hasFocus() || !m_list.query().isEmpty();
  m_searchBox->setInput(LiquidGlassInputModifier{active, kBoxRadius});
  if (m_search->text() != m_list.query()) m_search->setText(m_list.query());
  m_searchClear->setVisible(!m_list.query().isEmpty());
  if (m_typeBox == nullptr) return;
  const PanelText text = PanelText::current();
  const bool chosen = m_list.selected().has_value();
  m_typeBox->setInput(LiquidGlassInputModifier{chosen, kBoxRadius});
  const QString label = m_list.typeMenuLabel(text);
  m_typeMenuButton->setText(literalMnemonicText(label));
  m_typeMenuButton->setAccessibleName(label);
  setPlainToolTip(*m_typeMenuButton, label);
  const QColor ink = chosen ? palette().color(QPalette::WindowText)
                            : UITheme::foreground(palette(), UITheme::Foreground::secondary);
  QPalette colors = m_typeMenuButton->palette();
  colors.setColor(QPalette::ButtonText, ink);
  m_typeMenuButton->setPalette(colors);
  m_typeMenuButton->setIcon(symbolIcon(u"line.3.horizontal.decrease.circle", kSymbolSize, ink));
  m_typeClear->setVisible(chosen);
  m_typeChevron->setVisible(!chosen);
}

void InspectionListView::refreshChips() {
  if (m_privacyBar == nullptr) return;
  {
    const QSignalBlocker quiet(m_deep);
    m_deep->setChecked(m_model.deep());
  }
  const PanelText text = PanelText::current();
  const QLocale locale(shell::toQString(text.language().rawValue()));
  const std::vector<ComparisonChip> chips = m_list.comparisonChips(m_model.snapshot(), settings());
  // Chips are matched by position: "compare" first, "conflicts" second.
  for (std::size_t row = 0; row < 2; ++row) {
    for (std::size_t slot = 0; slot < 2; ++slot) {
      ComparisonChipButton* button = m_chips[row * 2 + slot];
      if (slot < chips.size()) {
        button->setChip(chips[slot], text, locale.toString(qulonglong(chips[slot].count)));
        button->setVisible(true);
      } else {
        button->setVisible(false);
      }
    }
  }
  fitChips();
}

void InspectionListView::fitChips() {
  if (m_privacyBar == nullptr) return;
  const bool deep = m_model.deep();
  // The words when they fit beside the switch's smallest form, else the symbols.
  const int available =
      m_privacyBar->width() - 2 * kToolbarPaddingX - 6 - m_deep->sizeHint().width();
  const bool words = m_wordChips->sizeHint().width() <= available;
  m_wordChips->setVisible(deep && words);
  m_symbolChips->setVisible(deep && !words);
}

void InspectionListView::refreshRows(bool toTop) {
  const int scroll = m_rows->verticalScrollBar()->value();
  const std::optional<std::string> current = cardId(m_rows->currentIndex());
  const QSignalBlocker quiet(m_rows->selectionModel());
  m_items->setContent(m_list.content(*m_rowsData, settings()), m_rowsData,
                      m_model.fullDiskAccessAvailable());
  hostWidgets();
  m_rows->doItemsLayout();
  m_rows->verticalScrollBar()->setValue(toTop ? 0 : scroll);
  // The keyboard's row stays where it was while its finding is listed.
  if (current) makeCurrent(*current);
}

std::optional<std::string> InspectionListView::cardId(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= m_items->rowCount()) return std::nullopt;
  const ListItem& item = m_items->item(index.row());
  if (item.kind != ItemKind::card || item.row == nullptr) return std::nullopt;
  return item.row->id;
}

void InspectionListView::makeCurrent(const std::string& id) {
  for (int row = 0; row < m_items->rowCount(); ++row) {
    const ListItem& item = m_items->item(row);
    if (item.kind == ItemKind::card && item.row != nullptr && item.row->id == id) {
      m_rows->setCurrentRow(m_items->index(row));
      return;
    }
  }
}

void InspectionListView::hostWidgets() {
  const PanelText text = PanelText::current();
  for (int row = 0; row < m_items->rowCount(); ++row) {
    const ListItem& item = m_items->item(row);
    const QModelIndex index = m_items->index(row);
    if (item.kind == ItemKind::empty) {
      m_rows->setIndexWidget(index, new EmptyItem(item.empty));
    } else if (item.kind == ItemKind::coverage && item.fullDiskAccess) {
      auto* note = new CoverageNoteItem(item.text, text.text("openFDA"));
      connect(note->link(), &QPushButton::clicked, this,
              [this] { m_model.openFullDiskAccessSettings(); });
      m_rows->setIndexWidget(index, note);
    }
  }
}

void InspectionListView::openIndex(const QModelIndex& index) {
  if (!cardId(index)) return;
  const bool focused = holdsFocus();
  if (m_search->hasFocus()) m_search->clearFocus();
  m_list.openRow(*m_items->item(index.row()).row, m_logger);
  refreshToolbar();
  refreshDetail();
  if (focused && m_detail != nullptr) m_detail->focusPage();
}

bool InspectionListView::holdsFocus() const {
  const QWidget* focus = window()->focusWidget();
  return focus == nullptr || focus == this || isAncestorOf(focus);
}

void InspectionListView::goBack() {
  const std::optional<std::string> opened =
      m_detail != nullptr ? std::optional(m_detail->row().id) : std::nullopt;
  const bool focused = holdsFocus();
  m_list.goBack();
  refreshDetail();
  // Back on the row that was open, where the keyboard left the list.
  if (opened) makeCurrent(*opened);
  if (focused) m_rows->setFocus(Qt::OtherFocusReason);
}

void InspectionListView::refreshDetail() {
  const auditcore::Finding* row = m_list.selectedRow(m_model.snapshot());
  if (row == nullptr) {
    if (m_detail != nullptr) {
      m_stack->setCurrentWidget(m_column);
      m_detail->deleteLater();
      m_stack->removeWidget(m_detail);
      m_detail = nullptr;
    }
    return;
  }
  if (m_detail != nullptr && m_detail->row().id == row->id) {
    m_detail->setRow(*row);
    return;
  }
  if (m_detail != nullptr) {
    m_stack->removeWidget(m_detail);
    m_detail->deleteLater();
  }
  m_detail = new InspectionDetail(m_model, *row, m_services);
  m_detail->setObjectName(QStringLiteral("inspection-detail"));
  connect(m_detail, &InspectionDetail::goBack, this, &InspectionListView::goBack);
  m_stack->addWidget(m_detail);
  m_stack->setCurrentWidget(m_detail);
}

bool InspectionListView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_search &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    m_list.setSearching(event->type() == QEvent::FocusIn);
    refreshToolbar();
  }
  return QWidget::eventFilter(watched, event);
}

void InspectionListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitChips();
}

}  // namespace zorvan::panel
