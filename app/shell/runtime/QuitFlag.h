#pragma once

// A flag that only ever goes from false to true, for the quit rules: once the user has asked to
// quit from the menu, or the updater is about to relaunch the application, every later quit
// request is honoured. Main thread only.

namespace zorvan::shell {

class QuitFlag {
 public:
  bool isSet() const { return m_set; }
  void set() { m_set = true; }

  // The process-wide "quit requested from the menu" flag, false at start and never cleared.
  static QuitFlag& quitRequestedFromMenu();

 private:
  bool m_set = false;
};

}  // namespace zorvan::shell
