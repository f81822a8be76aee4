#include "app/settings/panes/PrivacyPane.h"

#include <QVBoxLayout>

#include "app/settings/logic/FolderOpening.h"
#include "app/settings/logic/PaneLinks.h"
#include "app/settings/panes/PaneText.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/viewmodel/AppViewModel.h"
#include "contracts/AppLogger.h"
#include "contracts/Product.h"

namespace zorvan::settings {

using contracts::Product;

PrivacyPane::PrivacyPane(const SettingsPaneContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  SettingsForm* form = addSettingsForm(*this, "settings-privacy");
  const PaneText text(m_context.l10n.language());

  SettingsFormSection* intro = form->addSection(text.settings("privacyAndSecurity"));
  auto* title = formText(text.audit("privacyLocal"), shell::TextStyle::headline, PaneTone::plain);
  title->setWordWrap(false);
  const int symbolSize =
      static_cast<int>(shell::pixelSizeOf(shell::textStyleFont(shell::TextStyle::title2)));
  intro->addLine(
      {new FormSymbol(QStringLiteral("lock.shield.fill"), symbolSize, FormSymbol::Colour::accent),
       title});
  intro->addRow(formText(text.audit("privacyDescription"), shell::TextStyle::subheadline,
                         PaneTone::secondary));

  buildLocal(*form);
  buildDataManagement(*form);
  buildPolicy(*form);
}

void PrivacyPane::buildLocal(SettingsForm& form) {
  const PaneText text(m_context.l10n.language());
  SettingsFormSection* section = form.addSection(text.settings("local"));
  QPushButton* exportLogs = formButton(text.audit("exportLogs"));
  section->addLine({exportLogs});
  exportLogs->setObjectName(QStringLiteral("settings-export-diagnostics"));
  shell::AppViewModel& model = m_context.model;
  connect(exportLogs, &QPushButton::clicked, this, [&model] { model.exportDiagnostics(); });
  section->addRow(
      formText(text.audit("reportHint"), shell::TextStyle::caption, PaneTone::secondary));

  QPushButton* dataButton = formButton(text.settings("data"));
  dataButton->setObjectName(QStringLiteral("settings-open-data-folder"));
  QPushButton* logsButton = formButton(text.settings("logs"));
  logsButton->setObjectName(QStringLiteral("settings-open-logs-folder"));
  section->addLine({dataButton});
  section->addLine({logsButton});
  connect(dataButton, &QPushButton::clicked, this, [this] {
    makeAndOpenFolder(
        m_context.dataFolder ? m_context.dataFolder() : contracts::Product::dataDirectory(),
        m_context.opener);
  });
  connect(logsButton, &QPushButton::clicked, this, [this] {
    makeAndOpenFolder(
        m_context.logFolder ? m_context.logFolder() : contracts::AppLogger::shared().logDirectory(),
        m_context.opener);
  });
}

void PrivacyPane::buildDataManagement(SettingsForm& form) {
  const PaneText text(m_context.l10n.language());
  SettingsFormSection* section = form.addSection(text.settings("dataManagementSection"));
  section->addRow(formText(text.settings("dataManagementHint"), shell::TextStyle::subheadline,
                           PaneTone::secondary));
  QPushButton* reset = formButton(text.settings("reinitializeDataAction"));
  reset->setObjectName(QStringLiteral("settings-reinitialize-data"));
  reset->setIcon(QIcon(QPixmap::fromImage(
      shell::symbolImage(u"arrow.clockwise", 14, palette().color(QPalette::ButtonText),
                         shell::SymbolWeight::regular, devicePixelRatioF()))));
  section->addLine({reset});
  shell::AppViewModel& model = m_context.model;
  const auto refresh = [reset, &model] { reset->setEnabled(!model.scanning()); };
  refresh();
  connect(&model, &shell::AppViewModel::scanningChanged, reset, refresh);
  connect(reset, &QPushButton::clicked, this, [this] {
    if (m_context.confirmReset) m_context.confirmReset();
  });
}

void PrivacyPane::buildPolicy(SettingsForm& form) {
  const PaneText text(m_context.l10n.language());
  SettingsFormSection* section = form.addSection(text.settings("privacyPolicy"));
  section->addLine({linkOrText(text.settings("privacyPolicy"),
                               privacyPolicyUrl(Product::website(), text.language()),
                               m_context.opener, "settings-privacy-policy")});
}

}  // namespace zorvan::settings
