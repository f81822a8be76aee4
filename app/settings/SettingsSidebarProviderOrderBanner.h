#pragma once

// The "Check order updated" banner under the sidebar list, shown for one undo snapshot of the
// check order (its identity is the snapshot's id: a new snapshot gets a new banner).
//
// A row with an 8-point inset: the message (application text "providerOrderUpdated", caption
// style), a flexible space of at least 4 points, and a flat "undo" button in the accent colour
// that runs `onUndo` (click, Space, or assistive technology pressing it).
// The banner stays while the pointer rests on it or keyboard focus is anywhere inside it (which
// stands in for the focus of assistive technology, which Qt 6.4 does not report); otherwise it
// hides options.hideDelay after it appeared or after the last of these ended: its content fades
// out over kFadeDuration with an ease-out curve, or at once when options.reduceMotion answers
// true at that moment, and the banner then takes no room. Hiding never touches the snapshot: the
// window's Undo still works.
//
// Main thread only.

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QUuid>
#include <QWidget>
#include <chrono>
#include <functional>

#include "app/settings/logic/ProviderOrderBannerTimer.h"
#include "contracts/AppLanguage.h"

namespace zorvan::settings {

class SettingsSidebarProviderOrderBanner final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kFadeDuration{400};

  struct Options {
    // The desktop's reduce-motion setting as it is now (Qt reports none, so it is given); empty:
    // never reduced.
    std::function<bool()> reduceMotion;
    std::chrono::milliseconds hideDelay = ProviderOrderBannerTimer::kDefaultDelay;
  };

  SettingsSidebarProviderOrderBanner(QUuid snapshotId, std::function<void()> onUndo,
                                     Options options, contracts::AppLanguage language,
                                     QWidget* parent = nullptr);

  const QUuid& snapshotId() const { return m_snapshotId; }
  // Shown, possibly fading.
  bool isContentVisible() const { return !m_content->isHidden(); }
  bool isFading() const { return m_fade.state() == QAbstractAnimation::Running; }
  QLabel* message() const { return m_message; }
  QPushButton* undoButton() const { return m_undo; }
  const ProviderOrderBannerTimer& timer() const { return m_timer; }

  void retranslate(contracts::AppLanguage language);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void hideContent();
  void followFocus(QWidget* now);
  void tintUndo();

  QUuid m_snapshotId;
  std::function<void()> m_onUndo;
  Options m_options;
  ProviderOrderBannerTimer m_timer;
  QWidget* m_content;
  QLabel* m_message;
  QPushButton* m_undo;
  QPropertyAnimation m_fade;
};

}  // namespace zorvan::settings
