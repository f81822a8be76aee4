/*
 * Parses the normalized version text from the diagnostics reading with from_chars and keeps only
 * the major and minor numbers.
 */
#include "app/desktop/SystemVersion.h"

#include <sys/utsname.h>

#include <charconv>
#include <string>

#include "auditcore/Diagnostics.h"

namespace zorvan::desktop {

SystemVersion systemVersionOf(std::string_view release) {
  // The diagnostics reading gives "major.minor.patch" with plain decimal parts.
  const std::string text = auditcore::Diagnostics::systemVersion(release);
  SystemVersion version;
  const char* const end = text.data() + text.size();
  auto [afterMajor, majorError] = std::from_chars(text.data(), end, version.major);
  // A failed major, or one that fills the whole text, leaves minor at 0. Otherwise one separator
  // is skipped, so "6.1.0" gives 6 and then 1.
  if (majorError != std::errc() || afterMajor == end) return version;
  std::from_chars(afterMajor + 1, end, version.minor);
  return version;
}

SystemVersion runningSystemVersion() {
  struct utsname names {};
  // A failed uname passes an empty release instead of the unset buffer.
  return systemVersionOf(::uname(&names) == 0 ? names.release : "");
}

}  // namespace zorvan::desktop
