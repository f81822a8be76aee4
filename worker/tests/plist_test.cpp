#include "worker/coreworker/audit/model/plist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "worker/tests/value_printer.h"

namespace zorvan::worker {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string fixture(const std::string& name) {
  return readAll(std::string(ZORVAN_FIXTURES) + "/plist/" + name);
}

std::string sample(const std::string& name) {
  return readAll(std::string(ZORVAN_SAMPLES) + "/" + name);
}

// Follows "a/0/b" through dictionaries (by key) and arrays (by index); null when absent.
const Value* at(const Value& root, const std::string& path) {
  const Value* v = &root;
  std::istringstream parts(path);
  std::string part;
  while (v != nullptr && std::getline(parts, part, '/')) {
    if (const auto* dict = v->as<Dict>()) {
      const auto it = dict->find(part);
      v = it == dict->end() ? nullptr : &it->second;
    } else if (const auto* array = v->as<Array>()) {
      const std::size_t i = std::stoul(part);
      v = i < array->size() ? &(*array)[i] : nullptr;
    } else {
      v = nullptr;
    }
  }
  return v;
}

std::size_t sizeAt(const Value& root, const std::string& path) {
  const Value* v = at(root, path);
  if (v == nullptr) return 0;
  if (const auto* a = v->as<Array>()) return a->size();
  if (const auto* d = v->as<Dict>()) return d->size();
  return 0;
}

Value parsed(const std::string& bytes) {
  auto result = parsePropertyList(bytes);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
  return result.ok() ? *result : Value();
}

std::string nested(const std::string& open, const std::string& close, int levels,
                   const std::string& inner = "") {
  std::string out;
  for (int i = 0; i < levels; ++i) out += open;
  out += inner;
  for (int i = 0; i < levels; ++i) out += close;
  return out;
}

std::string xmlPlist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
         "\n</plist>\n";
}

// --- one tree for every form ---------------------------------------------------------------------

TEST(PropertyList, TextXmlAndBinaryFormsDecodeToTheSameTree) {
  const Value text = parsed(fixture("launch-agent.text.plist"));
  const Value xml = parsed(fixture("launch-agent.xml.plist"));
  const Value binary = parsed(fixture("launch-agent.binary.plist"));
  EXPECT_EQ(text, xml);
  EXPECT_EQ(xml, binary);

  // And the tree is the right one, not three equally wrong ones.
  ASSERT_TRUE(text.is<Dict>());
  EXPECT_EQ(text.as<Dict>()->size(), 9u);
  EXPECT_EQ(*at(text, "Description"), Value("Caf\xC3\xA9 \"agent\"\n\ttabbed"));
  EXPECT_EQ(*at(text, "Token"), Value(Data{std::string("\x00\x01\x02\xff\xab\xcd", 6)}));
  EXPECT_EQ(*at(text, "ProgramArguments/2"), Value("/etc/agent.conf"));
  EXPECT_EQ(*at(text, "Nested/Deeper/Key"), Value("value"));
  EXPECT_EQ(*at(text, "EmptyList"), Value(Array{}));
  EXPECT_EQ(*at(text, "key with spaces"), Value("single quoted"));
}

TEST(PropertyList, XmlAndBinaryKeepScalarTypes) {
  struct Case {
    std::string key;
    Value expected;
  };
  const std::vector<Case> cases = {
      {"Count", Value(std::int64_t{42})},
      {"Negative", Value(std::int64_t{-7})},
      {"Smallest", Value(INT64_MIN)},
      // Above INT64_MAX the magnitude survives as a double rather than wrapping to -1.
      {"Huge", Value(18446744073709551615.0)},
      {"Ratio", Value(0.5)},
      {"Whole", Value(1.0)},
      {"Enabled", Value(true)},
      {"Disabled", Value(false)},
      {"Created", Value(Date{1577934245})},
      // Past 2069 libplist 2.2's getter wraps the seconds; the date must not move.
      {"DistantFuture", Value(Date{64092211200})},
      {"Early", Value(Date{-2208988800})},
  };
  for (const std::string file : {"typed.xml.plist", "typed.binary.plist"}) {
    const Value root = parsed(fixture(file));
    for (const auto& c : cases) {
      const Value* v = at(root, c.key);
      ASSERT_NE(v, nullptr) << file << " " << c.key;
      EXPECT_EQ(*v, c.expected) << file << " " << c.key;
    }
  }
}

TEST(PropertyList, BinaryKeepsUidsAndFractionalDates) {
  const Value root = parsed(fixture("typed.binary.plist"));
  EXPECT_EQ(*at(root, "Uid"), Value(std::int64_t{5}));
  EXPECT_EQ(*at(root, "Precise"), Value(Date{1577934245.25}));
}

// --- real files, with the quirks macOS accepts -------------------------------------------------

TEST(PropertyList, ReadsPublishedSamplesWithTheirQuirks) {
  struct Case {
    std::string file;
    std::string quirk;
    std::string path;
    Value expected;
    std::string countPath;
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {"profiles/mdatp-kext.mobileconfig", "plist version=\"1\"", "PayloadIdentifier",
       Value("com.microsoft.wdav.kext"), "PayloadContent", 1},
      {"profiles/fleet-santa-system-extension-policy-leading-newline.mobileconfig",
       "blank line before the XML declaration", "PayloadType", Value("Configuration"),
       "PayloadContent", 1},
      {"launchd/osquery-fixture-com.apple.mDNSResponder-old-doctype.plist",
       "Apple Computer doctype", "Label", Value("com.apple.mDNSResponder"), "MachServices", 2},
      {"profiles/intune-Qualys-FullDiskAccess-CRLF.mobileconfig", "CRLF line ends",
       "PayloadOrganization", Value("Qualys, Inc."), "PayloadContent", 1},
      {"profiles/mdatp-combined-onboarding.mobileconfig", "whole profile on one line",
       "PayloadDisplayName", Value("Defender onboarding settings"), "PayloadContent", 5},
      {"profiles/fleet-okta-conditional-access-root-scep-mcx.mobileconfig",
       "comment between a key and its value", "PayloadContent/3/PayloadType",
       Value("com.apple.ManagedClient.preferences"), "PayloadContent/3/PayloadContent", 1},
      {"launchd/installapplications-LaunchDaemon-com.erikng.installapplications.plist",
       "\"--\" inside XML comments", "ProgramArguments/3", Value("https://domain.tld"),
       "ProgramArguments", 4},
      {"outputs/osquery-fixture-SystemExtensions-db.plist", "binary", "version",
       Value(std::int64_t{1}), "extensions", 1},
      {"managed-prefs/cloudflare-com.cloudflare.warp.plist", "no final newline", "configs/0",
       Value(), "configs", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " (" + c.quirk + ")");
    const Value root = parsed(sample(c.file));
    if (!c.expected.isNull()) {
      const Value* v = at(root, c.path);
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(*v, c.expected);
    }
    EXPECT_EQ(sizeAt(root, c.countPath), c.count);
  }
}

TEST(PropertyList, AcceptsXmlThatLibplistAloneWouldRefuse) {
  struct Case {
    std::string name;
    std::string xml;
    std::string key;
    Value expected;
  };
  const std::string dict = "<dict><key>a</key><string>x</string></dict>";
  const std::vector<Case> cases = {
      {"byte order mark", "\xEF\xBB\xBF" + xmlPlist(dict), "a", Value("x")},
      {"empty key in short form", xmlPlist("<dict><key/><string>y</string></dict>"), "",
       Value("y")},
      {"markup after the root element", xmlPlist(dict) + "<trailer>junk</trailer>", "a",
       Value("x")},
      {"bare dictionary root", dict, "a", Value("x")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value root = parsed(c.xml);
    ASSERT_TRUE(root.is<Dict>());
    EXPECT_EQ(*root.as<Dict>(), (Dict{{c.key, c.expected}}));
  }
}

TEST(PropertyList, KeepsXmlStringContentByteForByte) {
  struct Case {
    std::string name;
    std::string inner;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"CDATA with markup", "<![CDATA[<key>a</key> & b]]>", "<key>a</key> & b"},
      {"CDATA with a comment opener", "<![CDATA[<!-- not a comment -->]]>",
       "<!-- not a comment -->"},
      {"entities", "&lt;&amp;&gt;&#65;&#x42;&quot;", "<&>AB\""},
      {"CRLF inside the text", "one\r\ntwo", "one\r\ntwo"},
      {"empty key form as text", "&lt;key/&gt;", "<key/>"},
      {"text around a comment", "x<!-- c -->y", "xy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value root =
        parsed(xmlPlist("<dict><key>k</key><string>" + c.inner + "</string></dict>"));
    const Value* v = at(root, "k");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, Value(c.expected));
  }
}

TEST(PropertyList, RefusesMalformedXml) {
  for (const std::string& xml : std::vector<std::string>{
           xmlPlist("<dict><key>a</key><string>x</string>"),  // unclosed dict
           xmlPlist("<dict><key>a</key><string>x</array></dict>"),
           xmlPlist("<dict><key>a</key><string>a & b</string></dict>"),
           std::string("<plist><dict>"),
           std::string("<"),
           std::string("<!-- never closed"),
       }) {
    EXPECT_FALSE(parsePropertyList(xml).ok()) << xml;
  }
}

// --- limits --------------------------------------------------------------------------------------

TEST(PropertyList, RefusesNestingBeyondTheLimitInEveryForm) {
  struct Case {
    std::string name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"xml arrays", xmlPlist(nested("<array>", "</array>", 100000))},
      {"xml unclosed arrays", xmlPlist(nested("<array>", "", 100000))},
      {"xml dicts", xmlPlist(nested("<dict><key>k</key>", "</dict>", kMaxPlistDepth + 1))},
      {"text arrays", nested("(", ")", 100000)},
      {"text dicts", nested("{k=", "}", 100000)},
      {"text unclosed", std::string(100000, '(')},
  };
  for (const auto& c : cases) {
    auto result = parsePropertyList(c.bytes);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_NE(result.error().find("nesting too deep"), std::string::npos)
        << c.name << ": " << result.error();
  }
  EXPECT_TRUE(parsePropertyList(
                  xmlPlist(nested("<array>", "</array>", kMaxPlistDepth, "<string>x</string>")))
                  .ok());
  EXPECT_TRUE(parsePropertyList(nested("(", ")", kMaxPlistDepth, "leaf")).ok());
}

// A binary property list built by hand: each object is a marker and its payload, with references
// of `refSize` bytes; the root is object 0.
std::string binaryPlist(const std::vector<std::string>& objects, std::uint8_t refSize = 1) {
  std::string out = "bplist00";
  std::vector<std::size_t> offsets;
  for (const auto& o : objects) {
    offsets.push_back(out.size());
    out += o;
  }
  const std::size_t table = out.size();
  std::uint8_t width = table + 1 > 0xFF ? 4 : 1;
  for (std::size_t off : offsets) {
    for (int b = width - 1; b >= 0; --b) out += static_cast<char>((off >> (8 * b)) & 0xFF);
  }
  const auto be64 = [](std::uint64_t v) {
    std::string s;
    for (int b = 7; b >= 0; --b) s += static_cast<char>((v >> (8 * b)) & 0xFF);
    return s;
  };
  out += std::string(6, '\0');
  out += static_cast<char>(width);
  out += static_cast<char>(refSize);
  out += be64(objects.size()) + be64(0) + be64(table);
  return out;
}

std::string arrayOf(std::initializer_list<std::uint8_t> refs) {
  std::string s(1, static_cast<char>(0xA0 | refs.size()));
  for (auto r : refs) s += static_cast<char>(r);
  return s;
}

TEST(PropertyList, RefusesHostileBinaryGraphs) {
  const std::string leaf = "\x10\x07";  // the integer 7
  // 200 levels of [next, next] would expand to 2^200 nodes.
  std::vector<std::string> doubling;
  for (std::uint8_t i = 0; i < 200; ++i) {
    doubling.push_back(
        arrayOf({static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 1)}));
  }
  doubling.push_back(leaf);
  std::vector<std::string> chain;
  for (int i = 0; i < 250; ++i) chain.push_back(arrayOf({static_cast<std::uint8_t>(i + 1)}));
  chain.push_back(leaf);

  struct Case {
    std::string name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"self reference", binaryPlist({arrayOf({0})})},
      {"two-object cycle", binaryPlist({arrayOf({1}), arrayOf({0})})},
      {"shared objects expanding exponentially", binaryPlist(doubling)},
      {"reference past the object count", binaryPlist({arrayOf({9})})},
      {"dictionary key that is not a string", binaryPlist({"\xD1\x01\x01", leaf})},
      {"truncated trailer", binaryPlist({leaf}).substr(0, 30)},
      // libplist 2.2 asserts (and aborts) on a UTF-16 key holding U+0000.
      {"UTF-16 key with a NUL character",
       binaryPlist({"\xD1\x01\x02", std::string("\x61\x00\x00", 3), leaf})},
  };
  for (const auto& c : cases) EXPECT_FALSE(parsePropertyList(c.bytes).ok()) << c.name;

  // One array inside the next, each object referenced once: nothing shared, only deep.
  const auto chainOf = [&](int containers) {
    std::vector<std::string> objects;
    for (int i = 1; i <= containers; ++i) {
      objects.push_back(std::string("\xA1") + static_cast<char>(i >> 8) +
                        static_cast<char>(i & 0xFF));
    }
    objects.push_back(leaf);
    return binaryPlist(objects, 2);
  };
  const auto tooDeep = parsePropertyList(chainOf(kMaxPlistDepth + 1));
  ASSERT_FALSE(tooDeep.ok());
  EXPECT_EQ(tooDeep.error(), "nesting too deep");
  const auto deepest = parsePropertyList(chainOf(kMaxPlistDepth));
  EXPECT_TRUE(deepest.ok()) << deepest.error();

  // A UTF-16 key without one reads.
  const Value utf16 = parsed(binaryPlist({"\xD1\x01\x02", std::string("\x61\x00\xE9", 3), leaf}));
  EXPECT_EQ(utf16, Value(Dict{{"\xC3\xA9", Value(std::int64_t{7})}}));

  // A long but legitimate chain of single-element arrays still reads.
  std::string path = "0";
  for (int i = 1; i < 250; ++i) path += "/0";
  const Value root = parsed(binaryPlist(chain));
  const Value* bottom = at(root, path);
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(*bottom, Value(std::int64_t{7}));
}

TEST(PropertyList, ReadsEveryBinaryScalarEncoding) {
  const auto bytes = [](std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
  };
  struct Case {
    std::string name;
    std::string object;
    Value expected;
  };
  const std::vector<Case> cases = {
      {"1-byte integer", bytes({0x10, 0xFF}), Value(std::int64_t{255})},
      {"2-byte integer", bytes({0x11, 0x01, 0x00}), Value(std::int64_t{256})},
      {"4-byte integer", bytes({0x12, 0x00, 0x01, 0x00, 0x00}), Value(std::int64_t{65536})},
      {"8-byte negative integer", bytes({0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}),
       Value(std::int64_t{-2})},
      {"16-byte integer above INT64_MAX",
       bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       Value(18446744073709551615.0)},
      {"4-byte real", bytes({0x22, 0x3F, 0xC0, 0x00, 0x00}), Value(1.5)},
      {"8-byte real", bytes({0x23, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}),
       Value(3.141592653589793)},
      {"date", bytes({0x33, 0x41, 0xB1, 0xDB, 0xEF, 0x05, 0x00, 0x00, 0x00}),
       Value(Date{978307200.0 + 299626245.0})},
      {"true", bytes({0x09}), Value(true)},
      {"false", bytes({0x08}), Value(false)},
      {"UID", bytes({0x80, 0x2A}), Value(std::int64_t{42})},
      {"ASCII string", bytes({0x53, 'a', 'b', 'c'}), Value("abc")},
      {"UTF-16 string", bytes({0x62, 0xD8, 0x3D, 0xDE, 0x00}), Value("\xF0\x9F\x98\x80")},
      {"data", bytes({0x42, 0x00, 0xFF}), Value(Data{std::string("\x00\xFF", 2)})},
      {"long-form length", bytes({0x5F, 0x10, 0x02, 'h', 'i'}), Value("hi")},
  };
  for (const auto& c : cases) {
    const auto result = parsePropertyList(binaryPlist({c.object}));
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
    EXPECT_EQ(*result, c.expected) << c.name;
  }
}

TEST(PropertyList, SurvivesEveryTruncationAndByteFlipOfABinaryList) {
  const std::string whole = fixture("launch-agent.binary.plist");
  for (std::size_t n = 0; n < whole.size(); ++n) {
    (void)parsePropertyList(whole.substr(0, n));
  }
  for (std::size_t i = 0; i < whole.size(); ++i) {
    for (int flip : {0x01, 0x80, 0xFF}) {
      std::string bytes = whole;
      bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ flip);
      (void)parsePropertyList(bytes);
    }
  }
  EXPECT_TRUE(parsePropertyList(whole).ok());
}

// --- the text form
// ---------------------------------------------------------------------------------

TEST(TextPlist, DecodesQuotedStringEscapes) {
  struct Case {
    std::string source;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {R"("a\\b")", "a\\b"},
      {R"("say \"hi\"")", "say \"hi\""},
      {R"('it\'s')", "it's"},
      {R"("\n\t\r")", "\n\t\r"},
      {R"("\a\b\f\v")", "\a\b\f\v"},
      {R"("\101\102")", "AB"},
      {R"("\0")", std::string(1, '\0')},
      {R"("\351")", "\xC3\xA9"},  // octal above 127 read as Latin-1
      {R"("\U00e9t\U00E9")", "\xC3\xA9t\xC3\xA9"},
      {R"("\UD83D\UDE00")", "\xF0\x9F\x98\x80"},  // a surrogate pair
      {R"("\UD83Dx")", "\xEF\xBF\xBDx"},          // a lone high surrogate
      {R"("\q")", "q"},                           // unknown escapes stand for themselves
      {"\"line one\nline two\"", "line one\nline two"},
      {"\"caf\xC3\xA9\"", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    auto result = parseTextPropertyList(c.source);
    ASSERT_TRUE(result.ok()) << c.source << ": " << result.error();
    EXPECT_EQ(*result, Value(c.expected)) << c.source;
  }
}

TEST(TextPlist, ReadsCommentsDataAndLenientPunctuation) {
  struct Case {
    std::string source;
    Value expected;
  };
  const std::vector<Case> cases = {
      {"// leading\n{ /* inline */ a = b; // trailing\n}", Value(Dict{{"a", Value("b")}})},
      {"{ a = b }", Value(Dict{{"a", Value("b")}})},  // last ";" missing
      {"{ a = b; c = d }", Value(Dict{{"a", Value("b")}, {"c", Value("d")}})},
      {"( a, b, )", Value(Array{Value("a"), Value("b")})},
      {"()", Value(Array{})},
      {"<0a0B ff\n 00>", Value(Data{std::string("\x0a\x0b\xff\x00", 4)})},
      {"<>", Value(Data{})},
      {"\xEF\xBB\xBF{ a = b; }", Value(Dict{{"a", Value("b")}})},
      {"{ n = 42; f = 1.5; t = YES; }",
       Value(Dict{{"n", Value("42")}, {"f", Value("1.5")}, {"t", Value("YES")}})},
      {"{ path = /usr/bin/a+b:c.d-e_$; }", Value(Dict{{"path", Value("/usr/bin/a+b:c.d-e_$")}})},
      {"{ a = 1; a = 2; }", Value(Dict{{"a", Value("2")}})},
      {"\"a\" = \"b\";\nc = d;\n", Value(Dict{{"a", Value("b")}, {"c", Value("d")}})},
      {"\"Done\";\n", Value(Dict{{"Done", Value("Done")}})},
      {"Done;\nOK = Fine;", Value(Dict{{"Done", Value("Done")}, {"OK", Value("Fine")}})},
      {"a//b", Value("a//b")},
  };
  for (const auto& c : cases) {
    auto result = parseTextPropertyList(c.source);
    ASSERT_TRUE(result.ok()) << c.source << ": " << result.error();
    EXPECT_EQ(*result, c.expected) << c.source;
  }
}

TEST(TextPlist, ReportsErrorsWithTheirLine) {
  struct Case {
    std::string source;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"{\n a = \"never closed;\n}", "unterminated string on line 2"},
      {"{ a b; }", "missing '=' after key on line 1"},
      {"{ a = b c = d; }", "missing ';' after value on line 1"},
      {"{ a = b;", "unterminated dictionary on line 1"},
      {"( a b )", "missing ',' between array items on line 1"},
      {"( a,", "unterminated array on line 1"},
      {"{ = b; }", "expected a key on line 1"},
      {"{ a = ; }", "expected a value on line 1"},
      {"{ a = b; } extra", "unexpected text after the value on line 1"},
      {"{\n\n a = <0a1>; }", "odd number of hex digits in data on line 3"},
      {"<0a zz>", "invalid character in data on line 1"},
      {"<0a", "unterminated data on line 1"},
      {"{ a = b; } /* open", "unterminated comment on line 1"},
      {"   // only a comment\n", "no value in the document on line 2"},
      {"", "no value in the document on line 1"},
      {"@#!", "expected a value on line 1"},
      {"\"a\" = ", "unexpected end of document on line 1"},
  };
  for (const auto& c : cases) {
    auto result = parseTextPropertyList(c.source);
    ASSERT_FALSE(result.ok()) << c.source;
    EXPECT_EQ(result.error(), c.error) << c.source;
  }
}

TEST(TextPlist, DispatchSendsTextFormToOurReader) {
  const auto result = parsePropertyList("{ Label = com.example; Args = (a, b); }");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(*at(*result, "Args/1"), Value("b"));
}

}  // namespace
}  // namespace zorvan::worker
