#pragma once

// Drags check rows of the settings sidebar as the pointer would: the enter, move and drop events
// of a drag that began in the list, sent to its viewport.

#include <QCoreApplication>
#include <QDropEvent>
#include <set>

#include "app/settings/SettingsSidebarList.h"

namespace zorvan::settings::testing {

// Sends a drag of the checks at `offsets` (as `shownIds` listed them when it began) and its drop
// at `position` in the list's viewport; whether the drop was taken.
inline bool dragAndDrop(SettingsSidebarList& list, const QStringList& shownIds,
                        std::set<int> offsets, QPoint position) {
  ProviderRowsMimeData data(&list, shownIds, std::move(offsets));
  QDragEnterEvent enter(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list.viewport(), &enter);
  QDragMoveEvent move(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list.viewport(), &move);
  QDropEvent drop(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list.viewport(), &drop);
  return drop.isAccepted();
}

// A point of the list's viewport that drops before the shown check at `offset`.
inline QPoint dropBefore(const SettingsSidebarList& list, int offset) {
  const SettingsSidebarModel& model = list.sidebarModel();
  const QModelIndex index = model.index(model.checksHeaderRow() + 1 + offset);
  return list.visualRect(index).topLeft() + QPoint(20, 3);
}

}  // namespace zorvan::settings::testing
