#include "app/desktop/FailureCode.h"

#include <cerrno>
#include <new>
#include <nlohmann/json.hpp>
#include <system_error>
#include <type_traits>

namespace zorvan::desktop {

std::int64_t failureCode(const auditcore::ScanError& error) {
  return std::visit(
      [](const auto& e) -> std::int64_t {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, auditcore::AuditFailure>) {
          return e.code();
        } else if constexpr (std::is_same_v<E, auditcore::DecodeError>) {
          return e.code;
        } else if constexpr (std::is_same_v<E, std::error_code>) {
          return e.value();
        } else {
          // A cancelled scan ends the run without the failure steps; should one get here anyway,
          // it reads as the interruption it is.
          return EINTR;
        }
      },
      error);
}

std::int64_t failureCode(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (const nlohmann::json::exception& e) {
    return e.id;
  } catch (const std::system_error& e) {
    return e.code().value();
  } catch (...) {
    return EIO;
  }
}

}  // namespace zorvan::desktop
