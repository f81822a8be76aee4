#include "app/settings/panes/SettingsPaneContent.h"

#include <QWidget>

#include "app/settings/logic/SettingsPane.h"

namespace zorvan::settings {

// Placeholder until the panes are built: an empty column named after the pane.
std::unique_ptr<QWidget> createSettingsPaneContent(const SettingsPane& pane,
                                                   const SettingsPaneContext&) {
  auto widget = std::make_unique<QWidget>();
  widget->setObjectName(pane.storedValue());
  return widget;
}

}  // namespace zorvan::settings
