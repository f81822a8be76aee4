#include "app/settings/SettingsSidebarProviderOrderBanner.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>

#include "app/settings/logic/PlainText.h"
#include "app/settings/logic/SidebarRowPainter.h"
#include "app/shell/text/SettingsStrings.h"
#include "app/shell/text/TextStyles.h"

namespace zorvan::settings {
namespace {

constexpr int kInset = 8;
constexpr int kMinimumSpace = 4;
constexpr int kButtonPadding = 12;

}  // namespace

SettingsSidebarProviderOrderBanner::SettingsSidebarProviderOrderBanner(
    QUuid snapshotId, std::function<void()> onUndo, Options options,
    contracts::AppLanguage language, QWidget* parent)
    : QWidget(parent),
      m_snapshotId(snapshotId),
      m_onUndo(std::move(onUndo)),
      m_options(options),
      m_timer(options.hideDelay),
      m_content(new QWidget(this)),
      m_message(new QLabel(m_content)),
      m_undo(new QPushButton(m_content)),
      m_fade(nullptr, "opacity") {
  setObjectName(QStringLiteral("settings-provider-order-banner"));
  m_undo->setObjectName(QStringLiteral("settings-provider-order-undo"));
  const QFont caption = shell::textStyleFont(shell::TextStyle::caption, font());
  m_message->setTextFormat(Qt::PlainText);
  m_message->setFont(caption);
  m_message->setWordWrap(true);
  m_undo->setFont(caption);
  m_undo->setFlat(true);
  m_undo->setCursor(Qt::PointingHandCursor);

  auto* row = new QHBoxLayout(m_content);
  row->setContentsMargins(kInset, kInset, kInset, kInset);
  row->addWidget(m_message, 1);
  row->addSpacing(kMinimumSpace);
  row->addWidget(m_undo);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_content);

  m_fade.setDuration(static_cast<int>(kFadeDuration.count()));
  m_fade.setStartValue(1.0);
  m_fade.setEndValue(0.0);
  m_fade.setEasingCurve(QEasingCurve::OutCubic);
  connect(&m_fade, &QPropertyAnimation::finished, m_content, &QWidget::hide);
  connect(&m_timer, &ProviderOrderBannerTimer::hideRequested, this,
          &SettingsSidebarProviderOrderBanner::hideContent);
  connect(m_undo, &QPushButton::clicked, this, [this] {
    if (m_onUndo) m_onUndo();
  });
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { followFocus(now); });

  retranslate(language);
  tintUndo();
  followFocus(QApplication::focusWidget());
  m_timer.start();
}

void SettingsSidebarProviderOrderBanner::retranslate(contracts::AppLanguage language) {
  m_message->setText(shell::SettingsStrings::text("providerOrderUpdated", language));
  const QString undo = shell::SettingsStrings::text("undo", language);
  m_undo->setText(withoutMnemonic(undo));
  m_undo->setAccessibleName(undo);
  // As wide as its text: the style's minimum button width would squeeze the message.
  m_undo->setFixedWidth(m_undo->fontMetrics().horizontalAdvance(undo) + kButtonPadding);
}

void SettingsSidebarProviderOrderBanner::enterEvent(QEnterEvent* event) {
  m_timer.setHovering(true);
  QWidget::enterEvent(event);
}

void SettingsSidebarProviderOrderBanner::leaveEvent(QEvent* event) {
  m_timer.setHovering(false);
  QWidget::leaveEvent(event);
}

void SettingsSidebarProviderOrderBanner::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) tintUndo();
  QWidget::changeEvent(event);
}

void SettingsSidebarProviderOrderBanner::hideContent() {
  if (m_options.reduceMotion && m_options.reduceMotion()) {
    m_content->hide();
    return;
  }
  // The effect renders the content off screen, so it is only added for the fade.
  auto* opacity = new QGraphicsOpacityEffect(m_content);
  m_content->setGraphicsEffect(opacity);
  m_fade.setTargetObject(opacity);
  m_fade.start();
}

void SettingsSidebarProviderOrderBanner::followFocus(QWidget* now) {
  m_timer.setFocused(now != nullptr && isAncestorOf(now));
}

void SettingsSidebarProviderOrderBanner::tintUndo() {
  // The button keeps every other role inherited; the banner hears of a palette change before its
  // children do, so the accent is read from the banner's own palette.
  QPalette palette = m_undo->palette();
  const QColor accent = sidebarAccentColor(this->palette());
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::ButtonText, accent);
  }
  m_undo->setPalette(palette);
}

}  // namespace zorvan::settings
