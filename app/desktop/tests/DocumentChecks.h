// What every output of the headless mode must be: exactly one diagnostics document, the JSON
// object with its eleven keys and nothing after it.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace zorvan::desktop::testing {

inline const std::set<std::string> kDocumentKeys = {
    "architecture", "build",  "created", "deep",   "events", "macOS",
    "management",   "report", "rules",   "schema", "version"};

// The parsed document; a failure of the test when `output` is anything else.
inline nlohmann::json wholeDocument(const std::string& output) {
  EXPECT_FALSE(output.empty());
  if (output.empty()) return nlohmann::json::object();
  EXPECT_EQ(output.back(), '}');
  const nlohmann::json parsed = nlohmann::json::parse(output);
  std::set<std::string> keys;
  for (const auto& [key, value] : parsed.items()) keys.insert(key);
  EXPECT_EQ(keys, kDocumentKeys);
  return parsed;
}

}  // namespace zorvan::desktop::testing
