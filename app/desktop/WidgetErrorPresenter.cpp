#include "app/desktop/WidgetErrorPresenter.h"

#include <QMessageBox>

namespace zorvan::desktop {

void WidgetErrorPresenter::present(const QString& description) {
  auto* alert = new QMessageBox(QMessageBox::Critical, QStringLiteral("Zorvan"), description,
                                QMessageBox::Ok);
  alert->setObjectName(QStringLiteral("error-alert"));
  // A description may hold a file name: never read as markup.
  alert->setTextFormat(Qt::PlainText);
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->open();
}

}  // namespace zorvan::desktop
