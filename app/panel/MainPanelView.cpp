/*
 * Builds the popover's main panel as three stacked areas: a tab bar, the selected tab's content
 * and a footer of status and action buttons. The tab list comes from the provider ids the settings
 * leave visible, and MainPanelState decides which tab is selected. Every change flows through the
 * same steps: the state is updated first, then rebuildTabs() syncs the buttons and
 * refreshContent() swaps the content only when it must. Model signals redraw the footer, and a
 * language change relabels everything in place. The destructor deletes the content early, so
 * anything that reads the model dies before the adapter that create() hands over.
 */
#include "app/panel/MainPanelView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/panel/InspectionListView.h"
#include "app/panel/LinkButton.h"
#include "app/panel/ManagementOverviewView.h"
#include "app/panel/PlainToolTipWidget.h"
#include "app/panel/SwitchButton.h"
#include "app/panel/logic/AppViewModelMainPanel.h"
#include "app/panel/logic/GlassSurface.h"
#include "app/panel/logic/UITheme.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/text/QtText.h"

namespace zorvan::panel {

namespace {

// Pixel spacing of the bar and footer; the two radii are corner radii passed to
// continuousRoundedRect().
constexpr int kBarPaddingX = 16;
constexpr int kBarPaddingY = 6;
constexpr int kBarInset = 3;
constexpr int kTabSpacing = 2;
constexpr qreal kBarRadius = 9;
constexpr qreal kTabRadius = 6;
constexpr int kFooterHeight = 28;
constexpr int kFooterPaddingX = 16;
constexpr int kFooterSpacing = 9;
constexpr qreal kFooterSymbol = 14;

// A tab of the bar: symbol and text, beside each other (wide) or stacked (compact), white on the
// accent while checked.
class PanelTabButton final : public QAbstractButton {
 public:
  // The count given to panelTabsLayout only picks a layout: 4 gives the compact button height and
  // 1 the wide one. The Ignored horizontal policy lets the bar layout share its width equally
  // among the buttons, whatever their text widths.
  PanelTabButton(PanelTab tab, bool compact, QWidget* parent)
      : QAbstractButton(parent), m_tab(tab), m_compact(compact) {
    setCheckable(true);
    setObjectName(tabObjectName(tab));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(panelTabsLayout(compact ? 4 : 1).buttonHeight);
  }
  // Text, accessible name and tooltip are kept identical, so a label that the paint code elides
  // can still be read in full from the tooltip.
  void setLabel(const QString& text) {
    setText(text);
    setAccessibleName(text);
    setPlainToolTip(*this, text);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    if (isChecked()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(UITheme::accent(colors));
      painter.drawPath(continuousRoundedRect(QRectF(rect()), kTabRadius));
    }
    const QColor ink = isChecked() ? QColor(Qt::white)
                                   : UITheme::foreground(colors, UITheme::Foreground::secondary);
    // The symbols are rendered at the widget's device pixel ratio so they stay sharp on
    // high-density screens.
    const qreal ratio = devicePixelRatioF();
    if (m_compact) {
      const QImage symbol =
          shell::symbolImage(tabSymbol(m_tab), 14, ink, shell::SymbolWeight::medium, ratio);
      QFont font = UITheme::systemFont(10.5, QFont::Medium);
      // A 3-pixel margin on each side; the text rectangle below starts at x = 3 with this width.
      const qreal available = width() - 6;
      // Shrinks down to 0.74 before the text is cut.
      for (qreal size = 10.5;
           size > 10.5 * 0.74 && QFontMetricsF(font).horizontalAdvance(text()) > available;
           size -= 0.5) {
        // The loop tests the font already chosen and then steps down half a point. With a 10.5
        // start, the fonts tried are 10.0, 9.5 and so on while size stays above 10.5 × 0.74 ≈
        // 7.77; the last one possible is 7.5. If the text is still too wide, elidedText cuts it.
        font = UITheme::systemFont(size - 0.5, QFont::Medium);
      }
      const qreal lineHeight = QFontMetricsF(font).height();
      // Centres a block made of a 16-high symbol slot, a 3-pixel gap and one text line vertically.
      // The +1 on both axes centres the 14-pixel symbol within its 16 slot.
      const qreal top = (height() - 16 - 3 - lineHeight) / 2;
      painter.drawImage(QPointF((width() - 16) / 2.0 + 1, top + 1), symbol);
      painter.setFont(font);
      painter.setPen(ink);
      painter.drawText(QRectF(3, top + 16 + 3, available, lineHeight), Qt::AlignCenter,
                       QFontMetricsF(font).elidedText(text(), Qt::ElideRight, available));
    } else {
      const QFont font = UITheme::subBoldFont();
      const QFontMetricsF metrics(font);
      // The room for the text is the width less the 16 symbol, the 5 gap and 8 of margin. For
      // example, at width 100 with a 40-wide text, total is 61 and left is 19.5, so the text
      // starts at 40.5.
      const qreal available = width() - 16 - 5 - 8;
      const QString shown = metrics.elidedText(text(), Qt::ElideRight, available);
      const qreal total = 16 + 5 + metrics.horizontalAdvance(shown);
      const qreal left = (width() - total) / 2;
      painter.drawImage(
          QPointF(left, (height() - 16) / 2.0),
          shell::symbolImage(tabSymbol(m_tab), 16, ink, shell::SymbolWeight::regular, ratio));
      painter.setFont(font);
      painter.setPen(ink);
      // 21 is the symbol's 16 plus the 5 gap, so the text rectangle spans exactly the measured
      // text plus one pixel.
      painter.drawText(QRectF(left + 21, 0, total - 21 + 1, height()),
                       Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
  }

 private:
  PanelTab m_tab;
  bool m_compact;
};

// The bar's background: the control background at 0.35 in a rounded rectangle.
class TabBarBackground final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(UITheme::withOpacity(UITheme::controlBackground(palette()), 0.35));
    painter.drawPath(continuousRoundedRect(QRectF(rect()), kBarRadius));
  }
};

// A Plain HLine frame draws with the WindowText role, so recolouring that role makes the 1-pixel
// line tertiary.
QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setFixedHeight(1);
  QPalette colors = line->palette();
  colors.setColor(QPalette::WindowText, UITheme::foreground(colors, UITheme::Foreground::tertiary));
  line->setPalette(colors);
  return line;
}

// The icons are left unset here; refreshFooter() sets them along with the tooltips and accessible
// names.
QToolButton* footerButton(const QString& objectName, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(14, 22);
  button->setIconSize(QSize(14, 14));
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
  return button;
}

}  // namespace

// The bar, divider, content, divider and footer are added in that order. Only the content gets
// stretch 1, so it takes whatever height the fixed-size panel has left.
MainPanelView::MainPanelView(MainPanelModel& model, PanelTab initial, Services services,
                             QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_logger(services.logger),
      m_detail(std::move(services.detail)),
      m_state(initial, services.logger),
      m_time(std::make_unique<ScanTimeFormat>(services.timeLocale, services.timeZone)) {
  setObjectName(QStringLiteral("main-panel"));
  setFixedSize(UITheme::kPanelWidth, UITheme::kPanelStandardHeight);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* barFrame = new QWidget(this);
  auto* barOuter = new QHBoxLayout(barFrame);
  barOuter->setContentsMargins(kBarPaddingX, kBarPaddingY, kBarPaddingX, kBarPaddingY);
  m_bar = new TabBarBackground(barFrame);
  m_bar->setObjectName(QStringLiteral("panel-tabs"));
  m_barLayout = new QHBoxLayout(m_bar);
  m_barLayout->setContentsMargins(kBarInset, kBarInset, kBarInset, kBarInset);
  m_barLayout->setSpacing(kTabSpacing);
  // The bar's height is fixed in rebuildTabs(); the top alignment keeps the buttons at their fixed
  // height rather than spread across it.
  m_barLayout->setAlignment(Qt::AlignTop);
  barOuter->addWidget(m_bar);
  root->addWidget(barFrame);
  root->addWidget(divider(this));

  auto* contentFrame = new QWidget(this);
  m_contentLayout = new QVBoxLayout(contentFrame);
  m_contentLayout->setContentsMargins(0, 0, 0, 0);
  root->addWidget(contentFrame, 1);
  root->addWidget(divider(this));

  auto* footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("panel-footer"));
  footer->setFixedHeight(kFooterHeight);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(kFooterPaddingX, 0, kFooterPaddingX, 0);
  row->setSpacing(kFooterSpacing);
  m_note = new QLabel(footer);
  m_note->setObjectName(QStringLiteral("localOnly"));
  m_note->setTextFormat(Qt::PlainText);
  m_note->setFont(UITheme::systemFont(10));
  // With the Ignored policy a long note never widens the row; it is clipped within the fixed panel
  // width instead.
  m_note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QPalette noteColors = m_note->palette();
  noteColors.setColor(QPalette::WindowText,
                      UITheme::foreground(noteColors, UITheme::Foreground::secondary));
  m_note->setPalette(noteColors);
  row->addWidget(m_note, 1);
  m_warning = footerButton(QStringLiteral("export-diagnostics"), footer);
  row->addWidget(m_warning);
  m_scan = footerButton(QStringLiteral("scan"), footer);
  row->addWidget(m_scan);
  m_spinner = new MiniSpinner(footer);
  m_spinner->setObjectName(QStringLiteral("scan-progress"));
  row->addWidget(m_spinner);
  m_settings = footerButton(QStringLiteral("settings"), footer);
  row->addWidget(m_settings);
  root->addWidget(footer);

  connect(m_warning, &QToolButton::clicked, this, [this] { m_model.exportDiagnostics(); });
  connect(m_scan, &QToolButton::clicked, this, [this] { m_model.runScan({}, "manual"); });
  connect(m_settings, &QToolButton::clicked, this, [this] { m_model.openSettings(); });

  shell::ProviderSettingsStore& store = model.providerSettings();
  // Both signals must have the same member-pointer type to share one initializer list; the third
  // is connected on its own.
  for (auto signal : {&shell::ProviderSettingsStore::hiddenChanged,
                      &shell::ProviderSettingsStore::orderChanged}) {
    connect(&store, signal, this, &MainPanelView::followSettings);
  }
  connect(&store, &shell::ProviderSettingsStore::providersSortedAlphabeticallyChanged, this,
          &MainPanelView::followSettings);
  // The footer listens to the same three model signals that the overview redraws on.
  connect(&model, &PanelModel::snapshotChanged, this, &MainPanelView::refreshFooter);
  connect(&model, &MainPanelModel::scanningChanged, this, &MainPanelView::refreshFooter);
  connect(&model, &MainPanelModel::failureChanged, this, &MainPanelView::refreshFooter);
  connect(&shell::LocalizationManager::shared(), &shell::LocalizationManager::languageChanged, this,
          &MainPanelView::relabel);

  // The first build: relabel() also runs refreshContent() and refreshFooter(), so the content and
  // footer are filled only after the tab buttons exist.
  m_tabs = panelTabs(visibleIds());
  rebuildTabs();
  relabel();
}

MainPanelView::~MainPanelView() {
  // The content reads the model; it goes first, while an owned adapter still lives.
  delete m_content;
  m_content = nullptr;
}

std::unique_ptr<MainPanelView> MainPanelView::create(shell::AppViewModel& model, PanelTab initial,
                                                     QWidget* parent) {
  // The adapter must exist before the view binds its reference. Moving the unique_ptr afterwards
  // keeps the object's address, so m_model stays valid.
  auto adapter = std::make_unique<AppViewModelMainPanel>(model);
  auto view = std::make_unique<MainPanelView>(
      *adapter, initial, Services{contracts::AppLogger::shared(), DetailServices::system(), {}, {}},
      parent);
  view->m_ownedModel = std::move(adapter);
  return view;
}

QStringList MainPanelView::visibleIds() const {
  // Rebuilds the default catalog in the current language on every call and keeps the ids that the
  // provider settings show.
  const PanelText text = PanelText::current();
  return visibleProviderIds(
      m_model.providerSettings(),
      shell::providerCatalog(shell::defaultProviderIds(), shell::defaultProviderIcons(),
                             text.table(), text.language()));
}

void MainPanelView::select(PanelTab tab, std::optional<QString> focus) {
  m_state.select(tab, std::move(focus), m_tabs);
  // Tabs are synced before content, so the checked button already matches m_state when the content
  // is rebuilt.
  rebuildTabs();
  refreshContent();
}

void MainPanelView::openProvider(const QString& check) {
  m_state.openProvider(check, m_tabs);
  rebuildTabs();
  refreshContent();
}

void MainPanelView::followSettings() {
  // The state may move the selection if the selected tab has disappeared from the new list, which
  // is why it sees m_tabs before the rebuild.
  m_tabs = panelTabs(visibleIds());
  m_state.followTabs(m_tabs);
  rebuildTabs();
  refreshContent();
}

void MainPanelView::rebuildTabs() {
  const PanelTabsLayout layout = panelTabsLayout(m_tabs.size());
  // Buttons are recreated only when the sequence of tab object names differs. With the same tabs
  // in the same order, only the checked states below change.
  bool same = m_tabButtons.size() == m_tabs.size();
  for (std::size_t i = 0; same && i < m_tabs.size(); ++i)
    same = m_tabButtons[i]->objectName() == tabObjectName(m_tabs[i]);
  if (!same) {
    for (QAbstractButton* button : m_tabButtons) {
      button->hide();
      button->setParent(nullptr);
      // deleteLater, not delete: this can run inside a button's own toggled emission (toggled →
      // select → rebuildTabs), so deleting at once would destroy the sender mid-signal.
      // Unparenting takes the button out of the bar layout right away.
      button->deleteLater();
    }
    m_tabButtons.clear();
    const PanelText text = PanelText::current();
    for (PanelTab tab : m_tabs) {
      auto* button = new PanelTabButton(tab, layout.compact, m_bar);
      button->setLabel(text.text(tabTextKey(tab)));
      // toggled fires on uncheck too. A tap on the checked tab unchecks it, select() runs, and the
      // loop below checks it again, so a repeated tap still selects.
      connect(button, &QAbstractButton::toggled, this, [this, tab] { select(tab); });
      m_barLayout->addWidget(button, 1);
      m_tabButtons.push_back(button);
    }
    m_bar->setFixedHeight(layout.barHeight);
  }
  for (std::size_t i = 0; i < m_tabs.size(); ++i) {
    // Blocks toggled while the code sets the state, so setChecked cannot re-enter select().
    const QSignalBlocker quiet(m_tabButtons[i]);
    m_tabButtons[i]->setChecked(m_tabs[i] == m_state.selected());
    m_tabButtons[i]->update();
  }
}

void MainPanelView::refreshContent() {
  const QStringList visible = visibleIds();
  const PanelTab tab = m_state.selected();
  // The overview survives new revisions and only gets new enabled checks. A list is rebuilt when
  // the tab or the revision changes, or when its categories no longer match the tab's visible
  // checks.
  const bool fresh =
      m_content == nullptr || tab != m_shownTab ||
      (tab != PanelTab::overview && m_state.revision() != m_shownRevision) ||
      (m_list != nullptr && m_list->list().categories() != checksOfTab(tab, visible));
  if (!fresh) {
    if (m_overview != nullptr) m_overview->setEnabledChecks(visible);
    return;
  }
  if (m_content != nullptr) {
    m_content->hide();
    m_content->setParent(nullptr);
    // Deferred for the same reason as the tab buttons: this can run from the overview's own open
    // callback during a tile click.
    m_content->deleteLater();
  }
  m_overview = nullptr;
  m_list = nullptr;
  if (tab == PanelTab::overview) {
    m_overview = new ManagementOverviewView(m_model, visible,
                                            [this](const QString& check) { openProvider(check); });
    m_content = m_overview;
  } else {
    m_list = new InspectionListView(m_model, checksOfTab(tab, visible), m_state.focusCategory(),
                                    m_logger, m_detail);
    m_content = m_list;
  }
  m_shownTab = tab;
  // Recorded so the next call can tell whether the shown content is stale.
  m_shownRevision = m_state.revision();
  m_contentLayout->addWidget(m_content);
}

void MainPanelView::refreshFooter() {
  const PanelText text = PanelText::current();
  const PanelFooterContent footer =
      panelFooterContent(text, m_model.snapshot(), m_model.failure(), m_model.scanning(), *m_time);
  const QColor secondary = UITheme::foreground(palette(), UITheme::Foreground::secondary);
  m_note->setText(footer.note);
  // The warning button shows only when the footer content carries a tooltip; its label and icon
  // are set only in that case.
  m_warning->setVisible(footer.warningToolTip.has_value());
  if (footer.warningToolTip) {
    setPlainToolTip(*m_warning, *footer.warningToolTip);
    m_warning->setAccessibleName(footer.warningLabel);
    // Icons are rendered again on each refresh from the current palette, at a fixed ratio of 2.0.
    m_warning->setIcon(QIcon(QPixmap::fromImage(
        shell::symbolImage(u"exclamationmark.triangle", kFooterSymbol, UITheme::orange(palette()),
                           shell::SymbolWeight::regular, 2.0))));
  }
  // The scan button and the spinner take turns in the same slot.
  m_scan->setVisible(!footer.scanning);
  m_spinner->setVisible(footer.scanning);
  m_scan->setAccessibleName(footer.scanLabel);
  setPlainToolTip(*m_scan, footer.scanToolTip);
  m_scan->setIcon(QIcon(QPixmap::fromImage(shell::symbolImage(
      u"arrow.clockwise", kFooterSymbol, secondary, shell::SymbolWeight::regular, 2.0))));
  m_settings->setAccessibleName(footer.settingsLabel);
  setPlainToolTip(*m_settings, footer.settingsLabel);
  m_settings->setIcon(QIcon(QPixmap::fromImage(shell::symbolImage(
      u"gearshape", kFooterSymbol, secondary, shell::SymbolWeight::regular, 2.0))));
}

void MainPanelView::relabel() {
  const PanelText text = PanelText::current();
  // The root's locale follows the interface language, so child widgets inherit it.
  setLocale(QLocale(shell::toQString(text.language().rawValue())));
  for (std::size_t i = 0; i < m_tabButtons.size(); ++i) {
    // The static_cast holds because rebuildTabs() only ever adds PanelTabButtons. After
    // rebuildTabs(), m_tabButtons and m_tabs have the same length.
    static_cast<PanelTabButton*>(m_tabButtons[i])->setLabel(text.text(tabTextKey(m_tabs[i])));
  }
  // Content first, then footer, so both pick up the new language's text.
  refreshContent();
  refreshFooter();
}

}  // namespace zorvan::panel
