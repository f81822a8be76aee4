#pragma once

// The about pane: the icon at 98×98, the name, the summary, "version (build)" and the support
// address, a mail link only for a plain address.
// Main thread only.

#include "app/settings/panes/SettingsForm.h"
#include "app/settings/panes/SettingsPaneContent.h"

namespace zorvan::settings {

class AboutPane final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconSize = 98;

  AboutPane(const SettingsPaneContext& context, QWidget* parent = nullptr);
};

}  // namespace zorvan::settings
