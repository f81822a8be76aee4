#pragma once

// The rows of an inspection list's scroll area as an item model, so the view builds and paints
// only the rows it shows: the profile coverage note, then per section its header (title and row
// count in the interface language's number format), its coverage note (with the Full Disk Access
// link where offered and this system has the pane) and its cards, then the empty panel.
//
// A card's row points into the snapshot of the InspectionRows passed to setContent(). The model
// shares in those rows and lets them go only at the next setContent(), inside its reset: a
// caller may replace its own rows first and still read the items it showed (the current card's
// id, say) until it sets the new content. Qt::DisplayRole gives an item's text (a card's title, a
// header's title and count); Qt::AccessibleTextRole the same, except that a card says what it shows
// in full (InspectionCardContent::spokenText()); Qt::ToolTipRole a card's whole title and, on the
// next line, its whole subtitle, as plain text (the list cuts both to fit); kKindRole its ItemKind.
// Main thread only.

#include <QAbstractListModel>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "app/panel/logic/EmptyPanelContent.h"
#include "app/panel/logic/InspectionCardModel.h"
#include "app/panel/logic/InspectionList.h"
#include "app/panel/logic/InspectionRows.h"

namespace zorvan::panel {

enum class ItemKind { note, header, coverage, card, empty };

struct ListItem {
  ItemKind kind = ItemKind::note;
  QString text;   // note and coverage text, header title
  QString count;  // header
  bool fullDiskAccess = false;
  const auditcore::Finding* row = nullptr;
  InspectionCardContent card;
  EmptyPanelContent empty;
};

class InspectionListItems final : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int kKindRole = Qt::UserRole + 1;

  using QAbstractListModel::QAbstractListModel;

  // `content` is InspectionList::content() of `rows`.
  void setContent(const InspectionListContent& content, std::shared_ptr<const InspectionRows> rows,
                  bool fullDiskAccessAvailable);
  const ListItem& item(int row) const { return m_items[static_cast<std::size_t>(row)]; }
  const std::vector<ListItem>& items() const { return m_items; }

  int rowCount(const QModelIndex& parent = {}) const override;
  // Only cards can be selected: selecting one opens it.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  // What the items' rows point into.
  std::shared_ptr<const InspectionRows> m_rows;
  std::vector<ListItem> m_items;
};

}  // namespace zorvan::panel
