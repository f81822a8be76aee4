#include "worker/coreworker/audit/model/decode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "worker/tests/value_printer.h"

namespace zorvan::worker {
namespace {

std::string fixture(const std::string& name) {
  const std::string path = std::string(ZORVAN_FIXTURES) + "/plist/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(Decode, ReadsJsonWhenTheFirstNonBlankByteIsABrace) {
  const auto result =
      decode(" \n\t {\"a\": 1, \"b\": [true, null, \"x\"], \"c\": {\"d\": -2.5}}\n");
  ASSERT_TRUE(result.ok());
  const Dict& dict = *result;
  // Numbers become doubles, whatever their JSON spelling.
  EXPECT_EQ(dict.at("a"), Value(1.0));
  EXPECT_EQ(dict.at("b"), Value(Array{Value(true), Value(), Value("x")}));
  EXPECT_EQ(dict.at("c"), Value(Dict{{"d", Value(-2.5)}}));

  // Blanks that JSON itself does not allow still count as blanks around the object.
  const auto padded = decode("\v\f{\"a\": \"b\"}\f\v");
  ASSERT_TRUE(padded.ok());
  EXPECT_EQ(padded->at("a"), Value("b"));
}

TEST(Decode, EveryFormKeepsTheLastOfARepeatedKeyAndVisitsKeysInByteOrder) {
  const std::vector<std::string> documents = {
      R"({"b": "1", "a": "2", "b": "3", "C": "4"})",
      "{ b = 1; a = 2; b = 3; C = 4; }",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>b</key><string>1</string><key>a</key><string>2</string>"
      "<key>b</key><string>3</string><key>C</key><string>4</string></dict></plist>",
  };
  for (const std::string& document : documents) {
    const auto result = decode(document);
    ASSERT_TRUE(result.ok()) << document;
    std::vector<std::pair<std::string, Value>> entries(result->begin(), result->end());
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, Value>>{
                           {"C", Value("4")}, {"a", Value("2")}, {"b", Value("3")}}))
        << document;
  }
}

TEST(Decode, JsonNumbersAreAlwaysDoubles) {
  const auto result = decode(R"({"i": 7, "u": 18446744073709551615, "f": 1e3})");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->at("i"), Value(7.0));
  EXPECT_EQ(result->at("u"), Value(18446744073709551615.0));
  EXPECT_EQ(result->at("f"), Value(1000.0));
}

TEST(Decode, RepairsInvalidUtf8InJsonStrings) {
  const auto result = decode(
      "{\"k\": \"a\xFF"
      "b\"}");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->at("k"), Value("a\xEF\xBF\xBD"
                                   "b"));
}

TEST(Decode, ReadsEveryPropertyListForm) {
  for (const std::string file :
       {"launch-agent.text.plist", "launch-agent.xml.plist", "launch-agent.binary.plist"}) {
    const auto result = decode(fixture(file));
    ASSERT_TRUE(result.ok()) << file;
    EXPECT_EQ(result->at("Label"), Value("com.example.agent")) << file;
  }
  // Integers from a property list stay integers (JSON would have made them doubles).
  const auto typed = decode(fixture("typed.xml.plist"));
  ASSERT_TRUE(typed.ok());
  EXPECT_EQ(typed->at("Count"), Value(std::int64_t{42}));
}

TEST(Decode, ReadsATextPropertyListThatOpensWithABrace) {
  const auto result = decode("{\n  Label = com.example.agent;\n  Count = 3;\n}\n");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->at("Label"), Value("com.example.agent"));
  EXPECT_EQ(result->at("Count"), Value("3"));  // the text form has no numbers
}

TEST(Decode, NamesEachFailure) {
  struct Case {
    std::string name;
    std::string bytes;
    DecodeError error;
  };
  const std::vector<Case> cases = {
      {"no bytes", "", DecodeError::empty},
      {"second JSON value", R"({"a":1} {"b":2})", DecodeError::invalid},
      {"JSON trailing garbage", R"({"a":1} x)", DecodeError::invalid},
      {"JSON cut short", R"({"a":)", DecodeError::invalid},
      {"JSON nested too deep",
       std::string("{\"a\":") + std::string(100000, '[') + std::string(100000, ']') + "}",
       DecodeError::invalid},
      {"JSON array", "[1, 2]", DecodeError::invalid},  // not "{": read as a text property list
      {"binary garbage", "bplist00\x01\x02", DecodeError::invalid},
      {"XML array root",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>",
       DecodeError::notDictionary},
      {"text array root", "( a, b )", DecodeError::notDictionary},
      {"bare text string", "hello", DecodeError::notDictionary},
      {"blanks only", " \n ", DecodeError::invalid},
  };
  for (const auto& c : cases) {
    const auto result = decode(c.bytes);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
}

TEST(Walk, VisitsDictionariesDownToDepth32) {
  Value v(Dict{{"leaf", Value("x")}});
  for (int i = 1; i < 40; ++i) v = Value(Dict{{"child", std::move(v)}});  // 40 levels
  int visited = 0;
  walk(v, 0, [&](const Dict&) { ++visited; });
  EXPECT_EQ(visited, 33);
}

TEST(Walk, GoesThroughArraysAndVisitsInKeyOrder) {
  const Value tree(Dict{
      {"b", Value(Array{Value(Dict{{"name", Value("b0")}}), Value("skip"),
                        Value(Dict{{"name", Value("b1")}})})},
      {"a", Value(Dict{{"name", Value("a")}})},
  });
  std::vector<std::string> names;
  walk(tree, 0, [&](const Dict& d) {
    if (auto it = d.find("name"); it != d.end()) names.push_back(*it->second.as<std::string>());
  });
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b0", "b1"}));
  int visited = 0;
  walk(Value(), 0, [&](const Dict&) { ++visited; });
  walk(Value("text"), 0, [&](const Dict&) { ++visited; });
  EXPECT_EQ(visited, 0);
}

TEST(Str, ReturnsTheFirstNonEmptyTextAmongTheKeys) {
  const Dict dict{{"number", Value(std::int64_t{3})},
                  {"empty", Value("")},
                  {"text", Value("found")},
                  {"later", Value("too late")}};
  EXPECT_EQ(str(dict, {"number", "empty", "text", "later"}), "found");
  EXPECT_EQ(str(dict, {"missing", "later"}), "too late");
  EXPECT_EQ(str(dict, {"number", "empty", "missing"}), "");
  EXPECT_EQ(str(dict, {}), "");
}

}  // namespace
}  // namespace zorvan::worker
