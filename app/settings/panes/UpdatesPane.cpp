#include "app/settings/panes/UpdatesPane.h"

#include "app/panel/SwitchButton.h"
#include "app/settings/logic/LongDateText.h"
#include "app/settings/panes/PaneText.h"
#include "app/shell/installation/NativeUpdateController.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/text/Placeholders.h"
#include "app/shell/viewmodel/AppViewModel.h"
#include "contracts/Product.h"

namespace zorvan::settings {

using contracts::Product;

// Builds the updates pane as one headerless section and keeps its rows in step with the update
// controller and the view model through their change signals. The automatic-checks switch writes
// the controller on toggle and is set quietly when the controller reports a change. refreshState
// shows or hides the state line's spinner, check mark and text, and the install button's line,
// from updateStateRows. refreshLastChecked does the same for the last-checked row. Both run once
// before their signals are connected.
UpdatesPane::UpdatesPane(const SettingsPaneContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  SettingsForm* form = addSettingsForm(*this, "settings-updates");
  const PaneText text(m_context.l10n.language());
  shell::NativeUpdateController& updater = m_context.updater;
  shell::AppViewModel& model = m_context.model;
  SettingsFormSection* section = form->addSection();

  auto* automatic = section->addRow(new panel::SwitchButton(text.settings("automaticUpdates")));
  automatic->setObjectName(QStringLiteral("automatic-update-checks"));
  // The initial value is set before toggled() is connected, so it is not written back to the
  // controller.
  automatic->setChecked(updater.automaticallyChecksForUpdates());
  connect(automatic, &QAbstractButton::toggled, this,
          [&updater](bool on) { updater.setAutomaticallyChecksForUpdates(on); });
  connect(&updater, &shell::NativeUpdateController::automaticallyChecksForUpdatesChanged, automatic,
          [automatic](bool on) { setCheckedQuietly(*automatic, on); });

  // The version placeholder is filled with the product's version string.
  QWidget* version = section->addRow(formText(
      shell::fillPlaceholders(text.settings("version"), {shell::toQString(Product::version())}),
      shell::TextStyle::body, PaneTone::secondary));
  version->setObjectName(QStringLiteral("version"));

  auto* rules = new QLabel;
  rules->setObjectName(QStringLiteral("settings-rule-catalog"));
  section->addRow(formLabelledRow(text.audit("ruleCatalog"), rules));
  // Each snapshotChanged rereads the rule version from the model's current snapshot. With the
  // label as context, the connection ends when the label goes.
  const auto showRules = [rules, &model] {
    rules->setText(shell::toQString(model.snapshot().ruleVersion()));
  };
  showRules();
  connect(&model, &shell::AppViewModel::snapshotChanged, rules, showRules);
  section->addRow(
      formText(text.audit("ruleUpdateNote"), shell::TextStyle::callout, PaneTone::secondary));

  m_progress = new panel::MiniSpinner;
  m_checkMark =
      new FormSymbol(QStringLiteral("checkmark.circle.fill"), 15, FormSymbol::Colour::green);
  m_stateText = formText({}, shell::TextStyle::body, PaneTone::plain);
  m_stateText->setObjectName(QStringLiteral("settings-update-state"));
  // The spinner, check mark and state text share one line with 6 pixels between them; refreshState
  // toggles each part and the whole line.
  m_stateRow = section->addLine({m_progress, m_checkMark, m_stateText}, 6);
  m_install = formButton(text.settings("installUpdate"));
  m_install->setObjectName(QStringLiteral("install-update"));
  // The prominent style: the accent as the button's face. Both appearances use the same accent,
  // so the colours need no update when the appearance changes.
  QPalette prominent = m_install->palette();
  prominent.setColor(QPalette::Button, prominent.color(QPalette::Highlight));
  prominent.setColor(QPalette::ButtonText, prominent.color(QPalette::HighlightedText));
  m_install->setPalette(prominent);
  // addLine wraps the button in its own line widget; refreshState hides that parent, so the plate
  // drops the row and its separator.
  section->addLine({m_install});
  // The install button calls the same checkForUpdates as the check button, without the rule
  // refresh.
  connect(m_install, &QPushButton::clicked, this, [&updater] { updater.checkForUpdates(); });

  QPushButton* check = formButton(text.settings("check"));
  check->setObjectName(QStringLiteral("check-updates"));
  section->addLine({check});
  connect(check, &QPushButton::clicked, this, [&model, &updater] {
    // The manual rule refresh is requested before the update check starts.
    model.refreshRules(true);
    updater.checkForUpdates();
  });

  m_lastChecked = new QLabel;
  m_lastChecked->setObjectName(QStringLiteral("settings-last-checked"));
  // The row returned by formLabelledRow is kept so refreshLastChecked can hide the whole row.
  m_lastCheckedRow = section->addRow(formLabelledRow(text.settings("lastChecked"), m_lastChecked));

  refreshState();
  refreshLastChecked();
  connect(&updater, &shell::NativeUpdateController::stateChanged, this, &UpdatesPane::refreshState);
  connect(&updater, &shell::NativeUpdateController::lastCheckedChanged, this,
          &UpdatesPane::refreshLastChecked);
}

void UpdatesPane::refreshState() {
  const UpdateStateRows rows =
      updateStateRows(m_context.updater.state(), m_context.l10n.language());
  m_progress->setVisible(rows.progress);
  m_checkMark->setVisible(rows.checkMark);
  m_stateText->setText(rows.text);
  m_stateText->setTone(rows.tone);
  // An empty state text hides the whole line, and with it its separator, since the plate skips
  // hidden rows.
  m_stateRow->setVisible(!rows.text.isEmpty());
  m_install->parentWidget()->setVisible(rows.installButton);
}

void UpdatesPane::refreshLastChecked() {
  // The reference to the controller's value is read only within this call.
  const std::optional<QDateTime>& when = m_context.updater.lastChecked();
  m_lastCheckedRow->setVisible(when.has_value());
  // The date is formatted with the interface language's raw value as the locale name. It is empty
  // when there has been no check, while the row is hidden.
  m_lastChecked->setText(
      when ? longDateText(*when, shell::toQString(m_context.l10n.language().rawValue()))
           : QString());
}

}  // namespace zorvan::settings
