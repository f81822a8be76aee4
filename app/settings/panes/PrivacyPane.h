#pragma once

// The privacy pane: the statement that everything stays local; the diagnostics export and the
// data and log folders (made as private folders when missing, then opened, also when making
// them failed); the reset of the detection data (disabled while a scan runs; it only asks the
// frame for its confirmation); and the privacy policy link for the interface language, shown as
// plain text when the address is not https on the product's website.
//
// Follows the context's change signals and keeps no state. Main thread only.

#include "app/settings/panes/SettingsForm.h"
#include "app/settings/panes/SettingsPaneContent.h"

namespace zorvan::settings {

class PrivacyPane final : public QWidget {
  Q_OBJECT

 public:
  PrivacyPane(const SettingsPaneContext& context, QWidget* parent = nullptr);

 private:
  void buildLocal(SettingsForm& form);
  void buildDataManagement(SettingsForm& form);
  void buildPolicy(SettingsForm& form);

  SettingsPaneContext m_context;
};

}  // namespace zorvan::settings
