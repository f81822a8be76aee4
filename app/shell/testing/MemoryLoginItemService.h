#pragma once

#include "app/shell/platform/LoginItemService.h"

namespace zorvan::shell {

// The fake for tests: a status the test sets, register and unregister calls that move it as the
// system would (register to `enabled`, or to `requiresApproval` when approval is wanted), or fail.
class MemoryLoginItemService final : public LoginItemService {
 public:
  LoginItemStatus status() const override { return m_status; }
  bool registerItem() override {
    ++m_registers;
    if (m_fail) return false;
    m_status = m_wantsApproval ? LoginItemStatus::requiresApproval : LoginItemStatus::enabled;
    return true;
  }
  bool unregisterItem() override {
    ++m_unregisters;
    if (m_fail) return false;
    m_status = LoginItemStatus::notRegistered;
    return true;
  }

  void setStatus(LoginItemStatus status) { m_status = status; }
  void setWantsApproval(bool wants) { m_wantsApproval = wants; }
  void setFails(bool fails) { m_fail = fails; }
  int registers() const { return m_registers; }
  int unregisters() const { return m_unregisters; }

 private:
  LoginItemStatus m_status = LoginItemStatus::notRegistered;
  bool m_wantsApproval = false;
  bool m_fail = false;
  int m_registers = 0;
  int m_unregisters = 0;
};

}  // namespace zorvan::shell
