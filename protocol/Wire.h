// The exchange between the application and the worker, as both sides must read it: one JSON-RPC
// request on the worker's standard input, one response line on its standard output.
//
// Limits: the worker reads at most kMaxRequestBytes of its input; the application reads at most
// kMaxAnswerBytes of the worker's output; a probe record holds at most kMaxRows rows; a rule
// catalog payload sent in the request holds at most kMaxCatalogPayloadBytes.
// Error codes: kInvalidRequest for input that is no scan request; kIncompatibleCatalog when the
// request's catalog fails validation (nothing was scanned).
#pragma once

#include <cstddef>
#include <string_view>

namespace zorvan::protocol {

inline constexpr std::string_view kJsonRpcVersion = "2.0";
inline constexpr std::string_view kScanMethod = "scan";

inline constexpr std::size_t kMaxRequestBytes = 1024 * 1024;
inline constexpr std::size_t kMaxAnswerBytes = 24 * 1024 * 1024;
inline constexpr std::size_t kMaxRows = 3000;
inline constexpr std::size_t kMaxCatalogPayloadBytes = 65'536;

inline constexpr int kInvalidRequest = -32600;
inline constexpr std::string_view kInvalidRequestMessage = "invalid request";
inline constexpr int kIncompatibleCatalog = -32602;
inline constexpr std::string_view kIncompatibleCatalogMessage = "incompatible catalog";

}  // namespace zorvan::protocol
