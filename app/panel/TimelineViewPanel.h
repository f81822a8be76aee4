#pragma once

// The history tab: the change timeline of the view model's events.
//
// Header (padding 16 and 11, spacing 12): the period picker (two exclusive checkable segments,
// "timeline-days7" and "timeline-days30"; 7 days at first) and the "export" menu button
// ("timeline-export": Markdown, JSON, a separator, "copy", "image", "exportLogs").
// Below it one list ("timeline-list", scrolling, no scroll bars shown): the summary line (the text
// of "history", the period's count in the language's number format, and the "checks" toggle
// "timeline-checks" with its chevron; collapsed at first), the checks block while expanded (score,
// "scoreHint", a divider, one line per probe, the "exportLogs" link), the empty panel when the
// period holds no change, and one painted card per change (ChangeRowPainter). Only the rows the
// list shows or measures are built (ChangeListModel).
//
// exportSummaryImage() renders the summary card of the snapshot, the period's count and the
// period at scale 2 as PNG: copied to the clipboard as the one format "image/png", or offered to
// the view model's save as "Zorvan.png". A null image or no PNG data does nothing.
//
// Redraws when the view model publishes events or a snapshot and when the language changes.
// Period and expansion belong to this panel only: a new panel starts at 7 days, collapsed.

#include <QWidget>

#include "app/panel/logic/ChangeListModel.h"

class QAbstractButton;
class QListView;
class QMenu;
class QToolButton;

namespace zorvan::panel {

class TimelineViewPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPaddingX = 16;
  static constexpr int kHeaderPaddingY = 11;
  static constexpr int kRowSpacing = 9;
  static constexpr int kBottomPadding = 14;

  explicit TimelineViewPanel(PanelModel& model, WallClock clock = systemNow,
                             QWidget* parent = nullptr);

  int days() const { return m_list->days(); }
  bool expanded() const { return m_list->expanded(); }
  std::vector<const auditcore::Change*> recentChanges() const { return m_list->recent(); }
  void exportSummaryImage(bool copy);

  ChangeListModel& listModel() { return *m_list; }
  QMenu* exportMenu() const { return m_menu; }
  // The time zone of the time lines (the system's when empty).
  void setTimeZone(const QByteArray& timeZone);

 private:
  void redraw();
  void installRowWidgets();
  QWidget* summaryLine(const PanelText& text);
  QWidget* checksBlock(const PanelText& text);

  PanelModel& m_model;
  ChangeListModel* m_list;
  QByteArray m_timeZone;
  QAbstractButton* m_days7;
  QAbstractButton* m_days30;
  QToolButton* m_export;
  QMenu* m_menu;
  QListView* m_view;
};

}  // namespace zorvan::panel
