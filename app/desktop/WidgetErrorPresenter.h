// The desktop's standard error alert: a non-modal critical QMessageBox titled "Zorvan" with the
// error's own description as plain text and one OK button (ErrorPresenter.h states the contract).
// Main thread only.
#pragma once

#include "app/shell/viewmodel/ErrorPresenter.h"

namespace zorvan::desktop {

class WidgetErrorPresenter final : public shell::ErrorPresenter {
 public:
  void present(const QString& description) override;
};

}  // namespace zorvan::desktop
