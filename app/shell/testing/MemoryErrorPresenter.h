#pragma once

// The fake ErrorPresenter for tests: keeps every description it was asked to show.

#include <QString>
#include <QStringList>

#include "app/shell/viewmodel/ErrorPresenter.h"

namespace zorvan::shell {

class MemoryErrorPresenter final : public ErrorPresenter {
 public:
  void present(const QString& description) override { m_shown.append(description); }

  const QStringList& shown() const { return m_shown; }

 private:
  QStringList m_shown;
};

}  // namespace zorvan::shell
