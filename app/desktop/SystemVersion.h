// The running system's version as the application's start event reports it: the major and minor
// numbers of the kernel release (uname), read exactly as the diagnostics document reads it
// (Diagnostics::systemVersion), so that both always agree.
#pragma once

#include <cstdint>
#include <string_view>

namespace zorvan::desktop {

struct SystemVersion {
  std::int64_t major = 0;
  std::int64_t minor = 0;

  friend bool operator==(const SystemVersion&, const SystemVersion&) = default;
};

// The major and minor numbers of a release text such as "6.1.0-18-amd64"; missing ones are 0.
SystemVersion systemVersionOf(std::string_view release);
// Of the running kernel; 0.0 when the kernel gives no release.
SystemVersion runningSystemVersion();

}  // namespace zorvan::desktop
