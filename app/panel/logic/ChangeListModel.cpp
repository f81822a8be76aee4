/*
 * Builds the timeline list's rows from the view model's events. refresh() copies the period's
 * changes and empties the per-row text cache. The row accessors map a list row to the summary,
 * checks, empty panel or a change by offsetting with firstChangeRow(). A change's texts are built
 * lazily in contentAt() and cached in m_contents, and data() joins them into one string.
 */
#include "app/panel/logic/ChangeListModel.h"

#include <QStringList>
#include <chrono>

#include "app/shell/text/QtText.h"

namespace zorvan::panel {

// Wall-clock seconds since the epoch as a double, fraction kept; this is the default WallClock.
double systemNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

ChangeListModel::ChangeListModel(PanelModel& model, WallClock clock, QObject* parent)
    : QAbstractListModel(parent),
      m_model(model),
      m_clock(std::move(clock)),
      m_text(PanelText::current()) {
  // The initializer list leaves m_time null, so this call builds the time formatter and fills the
  // rows before contentAt() can need it.
  setText(m_text);
}

ChangeListModel::~ChangeListModel() = default;

void ChangeListModel::setDays(int days) {
  // An equal value returns early, so a repeated choice causes no model reset.
  if (m_days == days) return;
  m_days = days;
  refresh();
}

void ChangeListModel::setExpanded(bool expanded) {
  if (m_expanded == expanded) return;
  m_expanded = expanded;
  refresh();
}

void ChangeListModel::setText(const PanelText& text, const QByteArray& timeZone) {
  m_text = text;
  m_timeZone = timeZone;
  // The formatter is rebuilt on each language or zone change, and refresh() below drops texts
  // cached with the old one.
  m_time =
      std::make_unique<ChangeTimeFormat>(shell::toQString(text.language().rawValue()), timeZone);
  refresh();
}

std::vector<const auditcore::Change*> ChangeListModel::recent() const {
  return recentChanges(m_model.events(), m_days, m_clock());
}

void ChangeListModel::refresh() {
  // Each change is copied, because recent() points into the view model's events, which a later
  // publish may free.
  std::vector<auditcore::Change> changes;
  const std::vector<const auditcore::Change*> period = recent();
  changes.reserve(period.size());
  for (const auditcore::Change* change : period) changes.push_back(*change);
  // The copy is finished before beginResetModel(), so a view reading during the reset still sees
  // the old m_changes.
  beginResetModel();
  m_changes = std::move(changes);
  // Every slot is emptied, because the cached texts depend on the language, the zone and the
  // visible names.
  m_contents.assign(m_changes.size(), std::nullopt);
  endResetModel();
}

int ChangeListModel::firstChangeRow() const {
  // Example: expanded with no changes gives 1 + 1 + 1 = 3, so row 0 is the summary, 1 the checks
  // and 2 the empty panel. Collapsed with changes gives 1.
  return 1 + (m_expanded ? 1 : 0) + (m_changes.empty() ? 1 : 0);
}

int ChangeListModel::rowOfChange(std::int64_t id) const {
  for (std::size_t index = 0; index < m_changes.size(); ++index) {
    if (m_changes[index].id == id) return firstChangeRow() + static_cast<int>(index);
  }
  return -1;
}

ChangeListModel::Item ChangeListModel::itemAt(int row) const {
  if (row == 0) return Item::summary;
  if (m_expanded && row == 1) return Item::checks;
  // The empty panel exists only without changes and takes the row just before firstChangeRow().
  if (m_changes.empty() && row == firstChangeRow() - 1) return Item::empty;
  return Item::change;
}

const auditcore::Change* ChangeListModel::changeAt(int row) const {
  const int index = row - firstChangeRow();
  if (index < 0 || index >= changeCount()) return nullptr;
  return &m_changes[static_cast<std::size_t>(index)];
}

const ChangeRowContent& ChangeListModel::contentAt(int row) const {
  // Every non-change row shares one empty content.
  static const ChangeRowContent kNone;
  const auditcore::Change* change = changeAt(row);
  if (change == nullptr) return kNone;
  // Same index as in changeAt(), which has already checked its range.
  std::optional<ChangeRowContent>& content =
      m_contents[static_cast<std::size_t>(row - firstChangeRow())];
  if (!content) {
    content = ChangeRowContent{changeRowTexts(*change, m_model.visibleNames(), m_text),
                               m_time->format(change->time)};
  }
  return *content;
}

int ChangeListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return firstChangeRow() + changeCount();
}

QVariant ChangeListModel::data(const QModelIndex& index, int role) const {
  // Only change rows carry data; other rows return an invalid QVariant.
  if (!index.isValid() || changeAt(index.row()) == nullptr) return {};
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  const ChangeRowContent& content = contentAt(index.row());
  QStringList parts{content.texts.title};
  if (content.texts.name) parts.append(*content.texts.name);
  parts.append(content.texts.values);
  parts.append(content.time);
  // Title, optional name, values and time, one per line, for display and accessibility alike.
  return parts.join(u'\n');
}

}  // namespace zorvan::panel
