#include "app/settings/InsetReadingView.h"

#include <QEvent>

namespace zorvan::settings {

double linuxTitlebarInset(const QWidget&) { return 0; }

InsetReadingView::InsetReadingView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  watchWindow();
}

void InsetReadingView::setOnChange(TitlebarInsetDelivery::OnChange onChange) {
  m_delivery.setOnChange(std::move(onChange));
}

void InsetReadingView::setInsetBinding(Binding<double> inset) {
  m_delivery.setOnChange(insetWriter(std::move(inset)));
}

bool InsetReadingView::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::ParentChange:
      watchWindow();
      measure();
      break;
    case QEvent::Show:
    case QEvent::Resize:
      measure();
      break;
    default:
      break;
  }
  return handled;
}

bool InsetReadingView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window && event->type() == QEvent::Resize) measure();
  return QWidget::eventFilter(watched, event);
}

void InsetReadingView::watchWindow() {
  QWidget* current = isWindow() ? nullptr : window();
  if (current == m_window) return;
  if (m_window) m_window->removeEventFilter(this);
  m_window = current;
  if (m_window) m_window->installEventFilter(this);
}

void InsetReadingView::measure() {
  if (isWindow() || !m_measure) return;
  m_delivery.measured(m_measure(*window()));
}

}  // namespace zorvan::settings
