#pragma once

// Delivery of the measured titlebar inset: the part of the inset reader that needs no widget.
//
// measured() keeps the newest measurement as the pending value (a negative one, or NaN, becomes
// 0) and, when nothing was pending before, queues exactly one delivery on the event loop. So any
// number of measurements within one turn of the event loop deliver once, with the last value, and
// never inside the pass that measured. The queued call holds the object through a QPointer: once
// the object is gone it does nothing. A delivery takes the pending value, clears it and hands it
// to the installed callback (dropped silently when none is installed).
//
// insetWriter() is the reader's callback: it writes a delivered value through the binding only
// when it differs exactly from what the binding holds. Installing a new writer with a newer binding
// makes every later delivery go to that binding.
//
// Main thread only; needs a QCoreApplication.

#include <QObject>
#include <functional>
#include <optional>

#include "app/settings/logic/Binding.h"

namespace zorvan::settings {

class TitlebarInsetDelivery final : public QObject {
  Q_OBJECT

 public:
  using OnChange = std::function<void(double inset)>;

  explicit TitlebarInsetDelivery(QObject* parent = nullptr) : QObject(parent) {}

  void measured(double inset);
  void setOnChange(OnChange onChange) { m_onChange = std::move(onChange); }
  std::optional<double> pendingValue() const { return m_pending; }

 private:
  void deliver();

  OnChange m_onChange;
  std::optional<double> m_pending;
};

TitlebarInsetDelivery::OnChange insetWriter(Binding<double> inset);

}  // namespace zorvan::settings
