#include "app/settings/SettingsHistoryButtons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <vector>

#include "app/panel/PlainToolTipWidget.h"
#include "app/panel/logic/PlainToolTip.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::settings {
namespace {

constexpr int kSymbolSize = 14;

QList<QKeySequence> shortcuts(Qt::Key bracket, QKeySequence::StandardKey platformKey) {
  QList<QKeySequence> keys{QKeySequence(Qt::CTRL | bracket)};
  keys.append(QKeySequence::keyBindings(platformKey));
  return keys;
}

QToolButton* makeButton(QAction* action, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setAutoRaise(true);
  button->setIconSize(QSize(kSymbolSize, kSymbolSize));
  return button;
}

}  // namespace

SettingsHistoryButtons::SettingsHistoryButtons(SettingsSelection& selection,
                                               shell::LocalizationManager& l10n, QWidget* parent)
    : QWidget(parent),
      m_selection(selection),
      m_l10n(l10n),
      m_backAction(new QAction(this)),
      m_forwardAction(new QAction(this)),
      m_back(makeButton(m_backAction, this)),
      m_forward(makeButton(m_forwardAction, this)) {
  m_backAction->setShortcuts(shortcuts(Qt::Key_BracketLeft, QKeySequence::Back));
  m_forwardAction->setShortcuts(shortcuts(Qt::Key_BracketRight, QKeySequence::Forward));
  for (QAction* action : {m_backAction, m_forwardAction}) {
    action->setShortcutContext(Qt::WindowShortcut);
  }
  connect(m_backAction, &QAction::triggered, &m_selection, &SettingsSelection::goBack);
  connect(m_forwardAction, &QAction::triggered, &m_selection, &SettingsSelection::goForward);
  connect(&m_selection, &SettingsSelection::historyChanged, this,
          &SettingsHistoryButtons::followHistory);
  connect(&m_l10n, &shell::LocalizationManager::languageChanged, this,
          &SettingsHistoryButtons::retranslate);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(m_back);
  layout->addWidget(m_forward);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  retranslate();
  followHistory();
  drawIcons();
}

void SettingsHistoryButtons::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) drawIcons();
  QWidget::changeEvent(event);
}

void SettingsHistoryButtons::retranslate() {
  const contracts::AppLanguage language = m_l10n.language();
  const auto name = [language](QToolButton* button, QAction* action, const char* key) {
    const QString text = shell::SettingsStrings::text(key, language);
    action->setText(text);
    // The button takes the action's tooltip again whenever the action changes.
    action->setToolTip(panel::plainToolTip(text));
    panel::setPlainToolTip(*button, text);
    button->setAccessibleName(text);
  };
  name(m_back, m_backAction, "back");
  name(m_forward, m_forwardAction, "forward");
}

void SettingsHistoryButtons::followHistory() {
  m_backAction->setEnabled(!m_selection.backStack().empty());
  m_forwardAction->setEnabled(!m_selection.forwardStack().empty());
}

void SettingsHistoryButtons::drawIcons() {
  // Sharp on this screen and on a doubled one (a screenshot, a second monitor).
  const std::vector<qreal> ratios{1.0, 2.0, devicePixelRatioF()};
  const auto icon = [this, &ratios](QStringView symbol) {
    QIcon drawn;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
      const QColor color = palette().color(
          mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
      for (const qreal ratio : ratios) {
        drawn.addPixmap(QPixmap::fromImage(shell::symbolImage(symbol, kSymbolSize, color,
                                                              shell::SymbolWeight::medium, ratio)),
                        mode);
      }
    }
    return drawn;
  };
  m_backAction->setIcon(icon(u"chevron.backward"));
  m_forwardAction->setIcon(icon(u"chevron.forward"));
}

}  // namespace zorvan::settings
