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
//
// The list keeps the reader's place across every refresh: when a change is the first row in view,
// that change stays at the same height in the view (new events above it push nothing down);
// otherwise (the summary line, the checks block or the empty panel at the top) the scroll position
// stays. A change that left the period gives up its place: the scroll position stays. The rows are
// laid out in batches, so the place is taken once the batch holding that change is laid out.

#include <QWidget>
#include <cstdint>
#include <optional>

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
  // Where the reader is: the first change in view and its top in the viewport, or none, and the
  // scroll position.
  struct Place {
    std::optional<std::int64_t> change;
    int top = 0;
    int scroll = 0;
  };

  void redraw();
  void installRowWidgets();
  void rememberPlace();
  void restorePlace();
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
  // Taken before a refresh, until the refreshed list is scrolled back to it.
  std::optional<Place> m_place;
};

}  // namespace zorvan::panel
