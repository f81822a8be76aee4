#pragma once

// What an empty list shows in place of its rows: a symbol, a title and an optional note, all
// decided (and translated) by the list that shows it.

#include <QString>
#include <optional>

namespace zorvan::panel {

struct EmptyPanelContent {
  QString icon;  // a symbol name (app/shell/icons)
  QString title;
  std::optional<QString> note;

  friend bool operator==(const EmptyPanelContent&, const EmptyPanelContent&) = default;
};

}  // namespace zorvan::panel
