#pragma once

// The system's login-item service for the main application, as the login-item manager uses it.
// Implementations: XdgAutostartService (an XDG autostart entry, this folder) and the in-memory
// MemoryLoginItemService (testing/). Main thread only.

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

}  // namespace zorvan::shell
