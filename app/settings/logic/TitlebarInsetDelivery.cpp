#include "app/settings/logic/TitlebarInsetDelivery.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/shell/runtime/MainThread.h"

namespace zorvan::settings {

void TitlebarInsetDelivery::measured(double inset) {
  shell::assertMainThread();
  const bool wasPending = m_pending.has_value();
  m_pending = inset > 0 ? inset : 0.0;
  if (wasPending) return;
  // Queued on the application object rather than on this one, so the guard is what keeps a
  // delivery from reaching a destroyed reader.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [guard = QPointer<TitlebarInsetDelivery>(this)] {
        if (guard) guard->deliver();
      },
      Qt::QueuedConnection);
}

void TitlebarInsetDelivery::deliver() {
  if (!m_pending) return;
  const double value = *m_pending;
  m_pending.reset();
  if (m_onChange) m_onChange(value);
}

TitlebarInsetDelivery::OnChange insetWriter(Binding<double> inset) {
  return [inset = std::move(inset)](double value) {
    if (inset.get && inset.get() == value) return;
    if (inset.set) inset.set(value);
  };
}

}  // namespace zorvan::settings
