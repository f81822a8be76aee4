#pragma once

// The rows of the change timeline's list: first the summary line, then the checks block while it
// is expanded, then the empty panel when the period holds no change, then one row per change of
// the period (recentChanges over the view model's events).
//
// The period's changes are filtered again on every refresh(): after the view model published new
// events or a new snapshot, when the period or the expansion changed, and when the language
// changed. The list keeps its own copy of the period's changes from one refresh to the next: the
// view model replaces its events before it announces them, so the list's rows, the pointers
// changeAt() hands out among them, stay valid until the list itself resets (a view that asks
// for them on modelAboutToBeReset() still reads the changes it showed). A change row's texts are
// built when it is first asked for (DisplayRole, Qt::AccessibleTextRole, contentAt()) and kept
// until the next refresh, so only rows that are shown or measured cost anything.
//
// Main thread only. The view model must outlive the list.

#include <QAbstractListModel>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/panel/logic/ChangeRowPainter.h"
#include "app/panel/logic/ChangeTimeFormat.h"
#include "app/panel/logic/PanelModel.h"
#include "app/panel/logic/PanelText.h"

namespace zorvan::panel {

// Seconds since 1970 (std::chrono's system clock in the application).
using WallClock = std::function<double()>;
double systemNow();

class ChangeListModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  enum class Item { summary, checks, empty, change };

  ChangeListModel(PanelModel& model, WallClock clock, QObject* parent = nullptr);
  ~ChangeListModel() override;

  int days() const { return m_days; }
  void setDays(int days);
  bool expanded() const { return m_expanded; }
  void setExpanded(bool expanded);
  // The texts' table and language; the time zone of the time lines (the system's when empty).
  void setText(const PanelText& text, const QByteArray& timeZone = {});
  const PanelText& text() const { return m_text; }

  void refresh();

  // The period's changes, filtered now: pointers into the view model's events, to be used at once
  // (the next publish of events may free them).
  std::vector<const auditcore::Change*> recent() const;
  int changeCount() const { return static_cast<int>(m_changes.size()); }

  Item itemAt(int row) const;
  // The change of a change row, none for any other row; valid until the next refresh().
  const auditcore::Change* changeAt(int row) const;
  const ChangeRowContent& contentAt(int row) const;
  // The row of the first change.
  int firstChangeRow() const;
  // The row of the change with that id; -1 when the period does not hold it.
  int rowOfChange(std::int64_t id) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  PanelModel& m_model;
  WallClock m_clock;
  PanelText m_text;
  std::unique_ptr<ChangeTimeFormat> m_time;
  QByteArray m_timeZone;
  int m_days = 7;
  bool m_expanded = false;
  std::vector<auditcore::Change> m_changes;
  mutable std::vector<std::optional<ChangeRowContent>> m_contents;
};

}  // namespace zorvan::panel
