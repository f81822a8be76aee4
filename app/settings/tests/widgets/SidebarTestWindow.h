#pragma once

// A window holding nothing but the settings sidebar, over the in-memory sidebar parts, with its
// own undo stack (the application's Undo command runs the settings window's).

#include <QSet>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>

#include "app/settings/SettingsMaterials.h"
#include "app/settings/SettingsSidebarView.h"
#include "app/settings/tests/logic/SettingsSidebarTestSupport.h"

namespace zorvan::settings::testing {

inline QSet<QString> knownProviderIds() {
  const QStringList& ids = shell::defaultProviderIds();
  return QSet<QString>(ids.begin(), ids.end());
}

struct SidebarWindow {
  explicit SidebarWindow(QMap<QString, QVariant> stored = {}, SettingsSidebarOptions options = {})
      : parts(std::move(stored)), selection(parts.preferences, knownProviderIds()) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    VisualEffectView* material = makeSettingsSidebarMaterial();
    auto* inside = new QVBoxLayout(material);
    inside->setContentsMargins(0, 0, 0, 0);
    view = new SettingsSidebarView(parts.store, parts.scan, selection, parts.l10n, &stack,
                                   std::move(options));
    inside->addWidget(view);
    layout->addWidget(material);
    window.resize(260, 640);
  }

  // Shows the window and makes it active (keyboard focus and shortcuts need that).
  bool showActive() {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
  }

  SettingsSidebarList& list() const { return *view->list(); }
  SettingsSidebarModel& model() const { return view->model(); }
  QModelIndex index(const QString& identifier) const {
    return model().index(model().rowOf(identifier));
  }
  QRect rect(const QString& identifier) const { return list().visualRect(index(identifier)); }

  SidebarParts parts;
  SettingsSelection selection;
  QUndoStack stack;
  QWidget window;
  SettingsSidebarView* view = nullptr;
};

}  // namespace zorvan::settings::testing
