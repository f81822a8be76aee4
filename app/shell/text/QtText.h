#pragma once

// UTF-8 texts of the contracts and audit core (std::string, std::string_view) as Qt texts.

#include <QString>
#include <string_view>

namespace zorvan::shell {

inline QString toQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace zorvan::shell
