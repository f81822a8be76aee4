#include "app/panel/logic/InspectionListItems.h"

#include <QLocale>

#include "app/shell/text/QtText.h"

namespace zorvan::panel {

void InspectionListItems::setContent(const InspectionListContent& content,
                                     std::shared_ptr<const InspectionRows> rows,
                                     bool fullDiskAccessAvailable) {
  const PanelText& text = rows->text();
  const QLocale locale(shell::toQString(text.language().rawValue()));
  std::vector<ListItem> items;
  if (content.profileCoverageNote) {
    items.push_back({ItemKind::note, *content.profileCoverageNote, {}, false, nullptr, {}, {}});
  }
  for (const ShownSection& shown : content.sections) {
    items.push_back({ItemKind::header,
                     shown.title,
                     locale.toString(static_cast<qulonglong>(shown.section.rows.size())),
                     false,
                     nullptr,
                     {},
                     {}});
    if (shown.coverage) {
      items.push_back({ItemKind::coverage,
                       *shown.coverage,
                       {},
                       shown.offersFullDiskAccess && fullDiskAccessAvailable,
                       nullptr,
                       {},
                       {}});
    }
    for (const auditcore::Finding* row : shown.section.rows) {
      ListItem card{ItemKind::card, {}, {}, false, row, InspectionCardContent::of(*row, text), {}};
      items.push_back(std::move(card));
    }
  }
  if (content.emptyState) {
    items.push_back(
        {ItemKind::empty, content.emptyState->title, {}, false, nullptr, {}, *content.emptyState});
  }
  beginResetModel();
  m_items = std::move(items);
  m_rows = std::move(rows);
  endResetModel();
}

int InspectionListItems::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

Qt::ItemFlags InspectionListItems::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
  if (item(index.row()).kind == ItemKind::card) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return Qt::ItemIsEnabled;
}

QVariant InspectionListItems::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ListItem& shown = item(index.row());
  switch (role) {
    case Qt::AccessibleTextRole:
      // A card is heard with its subtitle and state; every other item as it is shown.
      if (shown.kind == ItemKind::card) return shown.card.spokenText();
      [[fallthrough]];
    case Qt::DisplayRole:
      if (shown.kind == ItemKind::card) return shown.card.title;
      if (shown.kind == ItemKind::header) return shown.text + u' ' + shown.count;
      return shown.text;
    case Qt::ToolTipRole:
      if (shown.kind != ItemKind::card) return {};
      return shown.card.subtitle.isEmpty() ? shown.card.title
                                           : shown.card.title + u'\n' + shown.card.subtitle;
    case kKindRole:
      return static_cast<int>(shown.kind);
    default:
      return {};
  }
}

}  // namespace zorvan::panel
