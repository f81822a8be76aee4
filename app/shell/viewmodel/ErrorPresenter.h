#pragma once

// Shows an error to the user in the desktop's standard error alert, with the error's own
// description. The desktop layer provides the alert; MemoryErrorPresenter (testing/) is the fake
// for tests. present() does not block. Main thread only.

#include <QString>

namespace zorvan::shell {

class ErrorPresenter {
 public:
  virtual ~ErrorPresenter() = default;

  virtual void present(const QString& description) = 0;
};

}  // namespace zorvan::shell
