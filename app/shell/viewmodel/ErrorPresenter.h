#pragma once

// Shows an error to the user in the desktop's standard error alert, with the error's own
// description. The desktop layer provides the alert; MemoryErrorPresenter below is the fake for
// tests. present() does not block. Main thread only.

#include <QString>
#include <QStringList>

namespace zorvan::shell {

class ErrorPresenter {
 public:
  virtual ~ErrorPresenter() = default;

  virtual void present(const QString& description) = 0;
};

class MemoryErrorPresenter final : public ErrorPresenter {
 public:
  void present(const QString& description) override { m_shown.append(description); }

  const QStringList& shown() const { return m_shown; }

 private:
  QStringList m_shown;
};

}  // namespace zorvan::shell
