#include "app/settings/panes/GeneralPane.h"

#include <QVBoxLayout>

#include "app/panel/SwitchButton.h"
#include "app/settings/SettingsMenuPicker.h"
#include "app/settings/SettingsSegmentedControl.h"
#include "app/settings/panes/PaneText.h"
#include "app/shell/installation/LaunchAtLoginManager.h"
#include "app/shell/managers/AppearanceManager.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/viewmodel/AppViewModel.h"

namespace zorvan::settings {
namespace {

using contracts::AppearanceMode;
using contracts::AppLanguage;

panel::SwitchButton* formSwitch(const QString& text, const char* name, bool checked) {
  auto* button = new panel::SwitchButton(text);
  button->setObjectName(QString::fromLatin1(name));
  button->setChecked(checked);
  return button;
}

}  // namespace

GeneralPane::GeneralPane(const SettingsPaneContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  SettingsForm* form = addSettingsForm(*this, "settings-general");
  buildLanguage(*form);
  buildStartup(*form);
  buildChecks(*form);
  refreshLogin();
  refreshScan();
}

void GeneralPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The user may have changed the login item elsewhere while the pane was away.
  m_context.login.refreshStatus();
}

void GeneralPane::buildLanguage(SettingsForm& form) {
  const PaneText text(m_context.l10n.language());
  shell::LocalizationManager& l10n = m_context.l10n;
  const auto& all = AppLanguage::allCases();
  auto* picker = makeSettingsMenuPicker(
      Binding<AppLanguage>{[&l10n] { return l10n.language(); },
                           [&l10n](const AppLanguage& language) { l10n.setLanguage(language); }},
      std::vector<AppLanguage>(all.begin(), all.end()), text.settings("language"),
      [](AppLanguage language) { return shell::toQString(language.endonym()); });
  picker->setObjectName(QStringLiteral("settings-language-picker"));
  form.addSection(text.settings("language"))->addRow(picker);
}

void GeneralPane::buildStartup(SettingsForm& form) {
  const PaneText text(m_context.l10n.language());
  SettingsFormSection* section = form.addSection(text.settings("startup"));
  m_login = section->addRow(formSwitch(text.settings("launchAtLogin"), "settings-launch-at-login",
                                       m_context.login.isEnabled()));
  connect(m_login, &QAbstractButton::toggled, this, [this](bool on) {
    m_context.login.setEnabled(on);
    refreshLogin();
  });

  m_approval = new QWidget;
  m_approval->setObjectName(QStringLiteral("settings-login-approval"));
  auto* approvalLayout = new QVBoxLayout(m_approval);
  approvalLayout->setContentsMargins(0, 0, 0, 0);
  approvalLayout->addWidget(formText(text.settings("loginApproval"), shell::TextStyle::callout,
                                     PaneTone::secondary, m_approval));
  QPushButton* openItems = formButton(text.settings("loginSettings"), m_approval);
  openItems->setObjectName(QStringLiteral("settings-login-items"));
  approvalLayout->addWidget(openItems, 0, Qt::AlignLeft);
  connect(openItems, &QPushButton::clicked, this, [this] {
    if (m_context.openLoginItems) m_context.openLoginItems();
  });
  section->addRow(m_approval);

  m_loginFailed = section->addRow(
      formText(text.settings("loginFailed"), shell::TextStyle::body, PaneTone::orange));
  m_loginFailed->setObjectName(QStringLiteral("settings-login-failed"));

  connect(&m_context.login, &shell::LaunchAtLoginManager::statusChanged, this,
          &GeneralPane::refreshLogin);
  connect(&m_context.login, &shell::LaunchAtLoginManager::hasErrorChanged, this,
          &GeneralPane::refreshLogin);
}

void GeneralPane::buildChecks(SettingsForm& form) {
  const PaneText text(m_context.l10n.language());
  shell::AppViewModel& model = m_context.model;
  SettingsFormSection* section = form.addSection(text.audit("checks"));

  m_lastScan = new QLabel;
  m_lastScan->setObjectName(QStringLiteral("settings-last-scan"));
  section->addRow(formLabelledRow(text.audit("lastScan"), m_lastScan));
  const auto showLastScan = [this, &model] {
    m_lastScan->setText(
        lastScanText(model.snapshot().updated(), languageLocale(m_context.l10n.language())));
  };
  showLastScan();
  connect(&model, &shell::AppViewModel::snapshotChanged, this, showLastScan);

  m_notify = section->addRow(
      formSwitch(text.audit("notify"), "settings-notifications", model.notifications()));
  connect(m_notify, &QAbstractButton::toggled, this,
          [&model](bool on) { model.setNotifications(on); });
  connect(&model, &shell::AppViewModel::notificationsChanged, m_notify,
          [this](bool on) { setCheckedQuietly(*m_notify, on); });

  m_deep = section->addRow(formSwitch(text.audit("deep"), "settings-deep-scanning", model.deep()));
  connect(m_deep, &QAbstractButton::toggled, this, [&model](bool on) { model.setDeep(on); });
  connect(&model, &shell::AppViewModel::deepChanged, m_deep,
          [this](bool on) { setCheckedQuietly(*m_deep, on); });
  section->addRow(formText(text.audit("deepHint"), shell::TextStyle::callout, PaneTone::secondary));

  // Where the system has no Full Disk Access pane the link would lead nowhere.
  if (model.fullDiskAccessAvailable()) {
    QPushButton* openFDA = section->addRow(formButton(text.audit("openFDA")));
    openFDA->setObjectName(QStringLiteral("settings-open-full-disk-access"));
    connect(openFDA, &QPushButton::clicked, this, [&model] { model.openFullDiskAccessSettings(); });
  }

  m_scan = formButton(text.audit("scan"));
  m_scan->setObjectName(QStringLiteral("settings-redetect-providers"));
  m_spinner = new panel::MiniSpinner;
  m_scanning = formText(text.audit("scanning"), shell::TextStyle::caption, PaneTone::secondary);
  m_scanning->setObjectName(QStringLiteral("settings-scanning"));
  m_scanning->setWordWrap(false);
  section->addLine({m_scan, m_spinner, m_scanning}, 10);
  connect(m_scan, &QPushButton::clicked, this, [&model] { model.runScan({}, "manual"); });
  connect(&model, &shell::AppViewModel::scanningChanged, this, &GeneralPane::refreshScan);
}

void GeneralPane::refreshLogin() {
  const LoginRows rows = loginRows(m_context.login.status(), m_context.login.hasError());
  setCheckedQuietly(*m_login, rows.switchOn);
  m_approval->setVisible(rows.approvalHint);
  m_loginFailed->setVisible(rows.failure);
}

void GeneralPane::refreshScan() {
  const bool scanning = m_context.model.scanning();
  m_scan->setEnabled(!scanning);
  m_spinner->setVisible(scanning);
  m_scanning->setVisible(scanning);
}

AppearancePane::AppearancePane(const SettingsPaneContext& context, QWidget* parent)
    : QWidget(parent) {
  SettingsForm* form = addSettingsForm(*this, "settings-appearance");
  const PaneText text(context.l10n.language());
  shell::AppearanceManager& appearance = context.appearance;
  const auto& all = AppearanceMode::allCases();
  auto* control = makeSettingsSegmentedControl(
      Binding<AppearanceMode>{
          [&appearance] { return appearance.mode(); },
          [&appearance](const AppearanceMode& mode) { appearance.select(mode); }},
      std::vector<AppearanceMode>(all.begin(), all.end()),
      [&text](AppearanceMode mode) { return text.audit(mode.rawValue()); });
  control->setObjectName(QStringLiteral("settings-appearance-picker"));
  control->setAccessibleName(text.settings("appearance"));
  form->addSection(text.settings("appearance"))->addRow(control);
  connect(&appearance, &shell::AppearanceManager::modeChanged, control,
          &SettingsSegmentedControl::refresh);
}

}  // namespace zorvan::settings
