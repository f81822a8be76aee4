// Error codes from errno for the system calls base makes.
#pragma once

#include <cerrno>
#include <system_error>

namespace zorvan::base {

// The calling thread's errno; EIO when errno is 0, so that a failure never reads as success.
inline std::error_code lastError() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

inline std::error_code errorOf(int value) { return {value, std::generic_category()}; }

}  // namespace zorvan::base
