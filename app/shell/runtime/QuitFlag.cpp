/*
 * Holds the one process-wide menu quit flag, created at first use.
 */
#include "app/shell/runtime/QuitFlag.h"

namespace zorvan::shell {

QuitFlag& QuitFlag::quitRequestedFromMenu() {
  static QuitFlag flag;
  return flag;
}

}  // namespace zorvan::shell
