#pragma once

// An inspection list as the panel draws it (the decisions are InspectionList's).
//
// A list of exactly ["history"] is the change timeline (TimelineViewPanel), nothing else.
// Otherwise a column and, over it, the detail page of an opened row:
//  - toolbar (padding 16 and 10, spacing 7): the search box (a glass input box, active while the
//    field has focus or text: "magnifyingglass", the field "filter-results" with the placeholder
//    and accessible name of "search", and while there is text the "xmark.circle.fill" button
//    "filter-clear" that clears it); with two or more categories the type box ("filter-groups": a
//    menu of "allTypes" and the categories, labelled by the chosen type or "filterByType"; then
//    the clear button "filter-type-clear" named by "allTypes", or a chevron);
//  - for a list of exactly ["privacy"] the bar with the "deep" switch ("deep-scanning", tooltip
//    "deepHint") and, while deep scanning is on, the comparison chips in words, or in symbols
//    when the words do not fit the width;
//  - the rows ("inspection-rows"): an InspectionRowsView over InspectionListItems painted by
//    InspectionRowDelegate, without scroll bars (wheel and keys still scroll), back at the top
//    when the type changes. Arrow keys move the current card; a click, Enter, Space, the card's
//    accessibility action or the list's accessibility selection opens it.
// While a row is open the column is hidden but kept, so its scroll position, search text and
// filters are there on the way back; the opened card is the current row again on the way back.
// With the keyboard focus in the list, opening a card puts it on the page and going back returns
// it to the rows. A redraw keeps the scroll position and the current card. Nothing animates.
//
// Redraws when the view model publishes a snapshot or a deep flag, when the provider store's
// sorting or order changes and when the language changes. Main thread only.

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/panel/InspectionDetail.h"
#include "app/panel/InspectionRowsView.h"
#include "app/panel/logic/InspectionList.h"
#include "app/panel/logic/InspectionListItems.h"
#include "app/panel/logic/MainPanelModel.h"
#include "contracts/AppLogger.h"

class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace zorvan::panel {

class ComparisonChipButton;
class GlassFrame;
class SwitchButton;
class TimelineViewPanel;

class InspectionListView final : public QWidget {
  Q_OBJECT

 public:
  InspectionListView(MainPanelModel& model, QStringList categories, std::optional<QString> focus,
                     contracts::AppLogger& logger, DetailServices services,
                     QWidget* parent = nullptr);
  ~InspectionListView() override;

  const InspectionList& list() const { return m_list; }
  const InspectionListItems& items() const { return *m_items; }
  QListView* rowsView() const { return m_rows; }
  InspectionDetail* detail() const { return m_detail; }
  TimelineViewPanel* timeline() const { return m_timeline; }

  // Prepares the snapshot's rows anew (a new snapshot or language), then redraws.
  void reloadRows();
  // Redraws from the prepared rows and the current filters.
  void redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildColumn();
  QWidget* buildSearchBox();
  QWidget* buildTypeBox();
  QWidget* buildPrivacyBar();
  void relabel();
  void refreshToolbar();
  void refreshChips();
  void fitChips();
  void refreshRows(bool toTop);
  void hostWidgets();
  void refreshDetail();
  void openIndex(const QModelIndex& index);
  void goBack();
  // Whether the window's keyboard focus is in this list (or nowhere).
  bool holdsFocus() const;
  // The finding of a card's index; none for other items.
  std::optional<std::string> cardId(const QModelIndex& index) const;
  void makeCurrent(const std::string& id);
  ListSettings settings() const;

  MainPanelModel& m_model;
  InspectionList m_list;
  contracts::AppLogger& m_logger;
  DetailServices m_services;
  // Shared with the items, which keep the rows they show until they are given new ones.
  std::shared_ptr<const InspectionRows> m_rowsData;
  std::optional<QString> m_shownType;

  TimelineViewPanel* m_timeline = nullptr;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_column = nullptr;
  GlassFrame* m_searchBox = nullptr;
  QLabel* m_searchSymbol = nullptr;
  QLineEdit* m_search = nullptr;
  QToolButton* m_searchClear = nullptr;
  GlassFrame* m_typeBox = nullptr;
  QToolButton* m_typeMenuButton = nullptr;
  QMenu* m_typeMenu = nullptr;
  QToolButton* m_typeClear = nullptr;
  QLabel* m_typeChevron = nullptr;
  QWidget* m_privacyBar = nullptr;
  SwitchButton* m_deep = nullptr;
  QWidget* m_wordChips = nullptr;
  QWidget* m_symbolChips = nullptr;
  std::vector<ComparisonChipButton*> m_chips;
  InspectionRowsView* m_rows = nullptr;
  InspectionListItems* m_items = nullptr;
  InspectionDetail* m_detail = nullptr;
};

}  // namespace zorvan::panel
