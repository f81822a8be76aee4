// Turning document bytes into a dictionary, whatever the form, and looking things up in it.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

enum class DecodeError { empty, invalid, notDictionary };

// JSON when the first non-blank byte is "{" (numbers become doubles), else a property list in any
// of its three forms (binary, XML, old text form). An input that opens with "{" but is no JSON is
// tried as an old text-form property list, which opens the same way. Never throws; any reader
// failure is `invalid`.
base::Result<Dict, DecodeError> decode(std::string_view bytes);

// Calls `visit` for every dictionary in the tree, depth-first, dictionaries in key order; stops
// below depth 32 (the root is depth 0).
void walk(const Value& value, int depth, const std::function<void(const Dict&)>& visit);

// The first of `keys`, in the order given, whose value is a non-empty text; else "".
std::string str(const Dict& dict, std::initializer_list<std::string_view> keys);

}  // namespace zorvan::worker
