#pragma once

// The titlebar inset reader of the settings window's detail area: a widget without size or input
// that measures how much of its window's client area lies under the titlebar and delivers that
// height through TitlebarInsetDelivery (one queued delivery per event-loop turn, the last value,
// never inside the measuring pass).
//
// It measures when it enters a window (a new parent, or being shown), when it is resized and when
// its window is resized. A view that is a window of its own (no parent) measures nothing, but a
// measurement taken before it left its window is still delivered.
//
// The measure is injectable; the default, linuxTitlebarInset(), is always 0.
// setInsetBinding() makes the view the reader of a bound inset: later deliveries write through the
// newest binding, and only values that differ from what it holds.
//
// Main thread only.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/settings/logic/Binding.h"
#include "app/settings/logic/TitlebarInsetDelivery.h"

namespace zorvan::settings {

// The height of the window's client area that lies under its titlebar. The desktop's window
// manager draws the titlebar outside the client area (server-side decorations), and Qt has no
// full-size content view to extend the client area under it, so that height is 0. The frame's
// height minus the client height would measure the decorations, which cover none of our content.
double linuxTitlebarInset(const QWidget& window);

class InsetReadingView final : public QWidget {
  Q_OBJECT

 public:
  using Measure = std::function<double(const QWidget& window)>;

  explicit InsetReadingView(QWidget* parent = nullptr);

  void setMeasure(Measure measure) { m_measure = std::move(measure); }
  void setOnChange(TitlebarInsetDelivery::OnChange onChange);
  void setInsetBinding(Binding<double> inset);
  std::optional<double> pendingValue() const { return m_delivery.pendingValue(); }

  QSize sizeHint() const override { return {0, 0}; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchWindow();
  void measure();

  Measure m_measure = linuxTitlebarInset;
  TitlebarInsetDelivery m_delivery;
  QPointer<QWidget> m_window;
};

}  // namespace zorvan::settings
