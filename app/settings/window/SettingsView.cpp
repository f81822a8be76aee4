#include "app/settings/window/SettingsView.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/settings/InsetReadingView.h"
#include "app/settings/SettingsHistoryButtons.h"
#include "app/settings/SettingsMaterials.h"
#include "app/settings/SidebarResizeHandleView.h"
#include "app/settings/logic/PaneRows.h"
#include "app/settings/window/SettingsWindow.h"
#include "app/shell/preferences/Provider.h"
#include "app/shell/text/QtText.h"
#include "app/shell/text/TextStyles.h"
#include "app/shell/viewmodel/AppViewModel.h"
#include "contracts/AuditStrings.h"

namespace zorvan::settings {
namespace {

// Holds the pane's content at the top leading corner, as high as the column and at most
// kSettingsContentMaxWidth wide.
class ContentColumn final : public QWidget {
 public:
  using QWidget::QWidget;

  void setContent(QWidget* content) {
    m_content = content;
    content->setParent(this);
    place();
    content->show();
    updateGeometry();
  }

  QSize sizeHint() const override { return minimumSizeHint(); }
  QSize minimumSizeHint() const override {
    if (m_content == nullptr) return {0, 0};
    const QSize minimum = m_content->minimumSizeHint().expandedTo(m_content->minimumSize());
    return {std::min(minimum.width(), kSettingsContentMaxWidth), minimum.height()};
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  void place() {
    if (m_content == nullptr) return;
    const int contentWidth = std::min(width(), kSettingsContentMaxWidth);
    const int x = layoutDirection() == Qt::RightToLeft ? width() - contentWidth : 0;
    m_content->setGeometry(x, 0, contentWidth, height());
  }

  QPointer<QWidget> m_content;
};

}  // namespace

QString settingsPaneTitle(const SettingsPane& pane, contracts::AppLanguage language) {
  return pane.title(
      shell::providerCatalog(shell::defaultProviderIds(), shell::defaultProviderIcons(),
                             contracts::AuditStrings::values(), language),
      language);
}

SettingsView::SettingsView(SettingsViewDependencies dependencies, QWidget* parent)
    : QWidget(parent), m_dependencies(std::move(dependencies)) {
  setObjectName(QStringLiteral("settings-window"));
  setMinimumSize(kSettingsMinimumSize);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  build();

  connect(&m_dependencies.selection, &SettingsSelection::paneChanged, this,
          &SettingsView::showPane);
  connect(&m_dependencies.sidebarWidth, &SidebarWidthSetting::widthChanged, this,
          &SettingsView::followSidebarWidth);
  // Queued: the change may come from a control inside the part that is rebuilt.
  connect(&m_dependencies.l10n, &shell::LocalizationManager::languageChanged, this,
          &SettingsView::rebuild, Qt::QueuedConnection);
}

SettingsView::~SettingsView() = default;

void SettingsView::build() {
  const contracts::AppLanguage language = m_dependencies.l10n.language();
  setLocale(languageLocale(language));

  m_body = new QWidget(this);
  auto* row = new QHBoxLayout(m_body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  m_sidebarColumn = makeSettingsSidebarMaterial(m_body);
  m_sidebarColumn->setObjectName(QStringLiteral("settings-sidebar-column"));
  auto* sidebarLayout = new QVBoxLayout(m_sidebarColumn);
  sidebarLayout->setContentsMargins(0, 0, 0, 0);
  SettingsSidebarOptions options;
  options.appIcon = m_dependencies.sidebarIcon;
  options.banner.reduceMotion = m_dependencies.reduceMotion;
  m_sidebar = new SettingsSidebarView(m_dependencies.settings, m_dependencies.scan,
                                      m_dependencies.selection, m_dependencies.l10n, &m_undoStack,
                                      std::move(options));
  sidebarLayout->addWidget(m_sidebar);
  row->addWidget(m_sidebarColumn);

  auto* divider = new QFrame(m_body);
  divider->setObjectName(QStringLiteral("settings-divider"));
  divider->setFrameShape(QFrame::VLine);
  divider->setFrameShadow(QFrame::Plain);
  divider->setForegroundRole(QPalette::Mid);
  divider->setFixedWidth(1);
  row->addWidget(divider);

  m_detail = makeSettingsDetailMaterial(m_body);
  m_detail->setObjectName(QStringLiteral("settings-detail"));
  auto* column = new QVBoxLayout(m_detail);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* historyRow = new QWidget(m_detail);
  auto* historyLayout = new QHBoxLayout(historyRow);
  historyLayout->setContentsMargins(8, 8, 8, 8);
  m_history = new SettingsHistoryButtons(m_dependencies.selection, m_dependencies.l10n);
  historyLayout->addWidget(m_history);
  historyLayout->addStretch(1);
  column->addWidget(historyRow);

  m_title = new QLabel(m_detail);
  m_title->setObjectName(QStringLiteral("settings-pane-title"));
  m_title->setTextFormat(Qt::PlainText);
  QFont titleFont = shell::textStyleFont(shell::TextStyle::title2, font());
  titleFont.setWeight(QFont::DemiBold);
  m_title->setFont(titleFont);
  m_title->setContentsMargins(24, 8, 24, 8);
  column->addWidget(m_title);

  m_column = new ContentColumn(m_detail);
  m_column->setObjectName(QStringLiteral("settings-content-column"));
  m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  column->addWidget(m_column, 1);
  row->addWidget(m_detail, 1);

  // Overlays of the detail, placed by hand over its whole area.
  m_inset = new InsetReadingView(m_detail);
  m_inset->setInsetBinding({[this] { return m_detailTitlebarInset; },
                            [this](const double& inset) {
                              m_detailTitlebarInset = inset;
                              placeOverlays();
                            }});
  m_cover = makeSettingsDetailTitlebarCoverMaterial(m_detail);
  m_handle = new SidebarResizeHandleView(m_detail);
  m_handle->setObjectName(QStringLiteral("settings-sidebar-resize-handle"));
  m_handle->configure({layoutDirection(), m_dependencies.sidebarWidth.binding(), kSidebarMinWidth,
                       kSidebarMaxWidth});
  m_detail->installEventFilter(this);

  layout()->addWidget(m_body);
  followSidebarWidth();
  showPane();
}

void SettingsView::rebuild() {
  // The old part may still be on the stack of the event that led here (a deferred delete is
  // safe), and must stop drawing at once.
  m_body->hide();
  layout()->removeWidget(m_body);
  m_body->deleteLater();
  m_content = nullptr;
  build();
  if (m_alert != nullptr) m_alert->retranslate(m_dependencies.l10n.language());
}

void SettingsView::showPane() {
  const SettingsPane& pane = m_dependencies.selection.pane();
  m_title->setText(settingsPaneTitle(pane, m_dependencies.l10n.language()));
  if (m_content != nullptr) {
    m_content->hide();
    m_content->deleteLater();
  }
  std::unique_ptr<QWidget> content = createSettingsPaneContent(pane, paneContext());
  m_content = content.get();
  static_cast<ContentColumn*>(m_column)->setContent(content.release());
}

SettingsPaneContext SettingsView::paneContext() {
  return {.model = m_dependencies.model,
          .settings = m_dependencies.settings,
          .l10n = m_dependencies.l10n,
          .appearance = m_dependencies.appearance,
          .login = m_dependencies.login,
          .updater = m_dependencies.updater,
          .opener = m_dependencies.opener,
          .confirmReset = [this] { confirmReset(); },
          .logFolder = m_dependencies.logFolder,
          .appIcon = m_dependencies.appIcon};
}

void SettingsView::followSidebarWidth() {
  m_sidebarColumn->setFixedWidth(
      static_cast<int>(std::lround(m_dependencies.sidebarWidth.layoutWidth())));
}

void SettingsView::placeOverlays() {
  const QRect area = m_detail->rect();
  const int handleX =
      layoutDirection() == Qt::RightToLeft ? area.width() - kSidebarResizeHandleWidth : 0;
  m_handle->setGeometry(handleX, 0, kSidebarResizeHandleWidth, area.height());
  m_cover->setGeometry(0, 0, area.width(),
                       static_cast<int>(std::lround(std::max(0.0, m_detailTitlebarInset))));
  m_inset->setGeometry(area.center().x(), area.center().y(), 0, 0);
  m_cover->raise();
  m_handle->raise();
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_detail && event->type() == QEvent::Resize) placeOverlays();
  return QWidget::eventFilter(watched, event);
}

void SettingsView::confirmReset() {
  if (m_alert != nullptr) return;
  m_alert = new SettingsResetAlert(m_dependencies.l10n.language(), this);
  shell::AppViewModel* model = &m_dependencies.model;
  connect(m_alert, &SettingsResetAlert::confirmed, model, [model] {
    // The button returns at once; the reset runs on the next turn.
    QTimer::singleShot(0, model, [model] { model->clearHistory(); });
  });
  m_alert->open();
}

}  // namespace zorvan::settings
