#pragma once

// When the "Check order updated" banner hides itself.
//
// The banner stays while the pointer rests on it or while keyboard focus is inside it (the stand-in
// for assistive focus, which Qt does not report); otherwise it hides `delay` after it was
// inserted or after the last of these ended. Each change of shouldStayVisible() cancels the
// pending hide and, when nothing keeps the banner any more, starts the delay again.
// hideRequested() is emitted once, when the delay passes with nothing keeping the banner;
// isVisible() is false from then on. Hiding is final for this banner: a new order change makes a
// new banner (and a new timer).
//
// Main thread only.

#include <QObject>
#include <QTimer>
#include <chrono>

namespace zorvan::settings {

class ProviderOrderBannerTimer final : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultDelay{4000};

  explicit ProviderOrderBannerTimer(std::chrono::milliseconds delay = kDefaultDelay,
                                    QObject* parent = nullptr);

  // The banner was inserted: starts the delay unless something keeps the banner.
  void start();
  void setHovering(bool hovering);
  void setFocused(bool focused);

  bool shouldStayVisible() const { return m_hovering || m_focused; }
  bool isVisible() const { return m_visible; }
  // A hide is pending.
  bool isCounting() const { return m_timer.isActive(); }

 signals:
  void hideRequested();

 private:
  void restart();
  void expire();

  QTimer m_timer;
  bool m_hovering = false;
  bool m_focused = false;
  bool m_visible = true;
};

}  // namespace zorvan::settings
