#pragma once

// The system's login-item service for the main application, as the login-item manager uses it.
// Implementations: XdgAutostartService (an XDG autostart entry, this folder) and the in-memory
// MemoryLoginItemService below. Main thread only.

namespace zorvan::shell {

// The service's status values; the numbers are the ones logged.
enum class LoginItemStatus {
  notRegistered = 0,
  enabled = 1,
  requiresApproval = 2,  // registered, waiting for the user's approval
  notFound = 3,          // the application cannot be registered (not run from its bundle)
};

class LoginItemService {
 public:
  virtual ~LoginItemService() = default;

  virtual LoginItemStatus status() const = 0;
  // Each returns whether the call succeeded; a failed call leaves the system as it was.
  virtual bool registerItem() = 0;
  virtual bool unregisterItem() = 0;
};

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
