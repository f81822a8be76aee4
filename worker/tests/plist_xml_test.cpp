/*
 * Tests the in-house XML property list reader against how macOS reads the same text and against
 * the libplist-backed reader it replaces. Small builders wrap one element in a plist document
 * under the key "v", and readV runs either reader and pulls out that value. Table-driven cases fix
 * where the two readers are meant to differ, which scalar forms are accepted and which documents
 * are refused. The remaining tests walk sample, fixture and generated folders, including plists
 * embedded in string values, and require both readers to give equal trees there.
 */
#include "worker/coreworker/audit/model/plist_xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "worker/coreworker/audit/model/plist.h"
#include "worker/tests/harness/reference_mac_scan.h"
#include "worker/tests/temp_dir.h"
#include "worker/tests/value_printer.h"

namespace zorvan::worker {
namespace {

// Adds the XML declaration and plist root around body, so each case spells out only the markup it
// exercises.
std::string xmlPlist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
         "\n</plist>\n";
}

// Puts element as the value of the single key "v", which is the key readV looks up.
std::string oneValue(const std::string& element) {
  return xmlPlist("<dict><key>v</key>" + element + "</dict>");
}

// The value under "v", or the reader's error.
struct Reading {
  // When ok is false only error is meaningful; when ok is true, value may still be an empty Value
  // if the root was no dictionary or had no "v".
  bool ok = false;
  Value value;
  std::string error;
};

// Reader is any callable returning a result that tests true on success and offers error() and
// operator->, so both parse functions fit.
template <typename Reader>
Reading readV(Reader reader, const std::string& xml) {
  auto result = reader(xml);
  if (!result) return {false, Value(), result.error()};
  // The template keyword is required because the result's type depends on Reader.
  const auto* dict = result->template as<Dict>();
  // A root that is not a dictionary still counts as a successful read, giving an empty Value, so
  // such cases compare the empty tree rather than failing here.
  if (dict == nullptr) return {true, Value(), ""};
  const auto it = dict->find("v");
  // A missing "v" also gives an empty Value, which is what the old reader is expected to produce
  // for "key without a value".
  return {true, it == dict->end() ? Value() : it->second, ""};
}

// --- where macOS and libplist 2.2 read the same text differently --------------------------------

TEST(XmlPropertyList, ReadsTheFaultsLibplistGetsWrongAsMacOsDoes) {
  // A nullopt macOs means the new reader must refuse the text; libplist always has a value because
  // the old reader is required to accept every case.
  struct Case {
    std::string name;
    std::string xml;
    std::optional<Value> macOs;     // nullopt: macOS refuses the document
    std::optional<Value> libplist;  // what the old reader made of it
  };
  // Example: "010" must read as decimal 10 where libplist gives octal 8, and base64 split by a
  // comment must be joined into "hello" where libplist stops after the first chunk with "hel".
  const std::vector<Case> cases = {
      {"leading zero is decimal", oneValue("<integer>010</integer>"), Value(10), Value(8)},
      {"trailing letters", oneValue("<integer>12abc</integer>"), std::nullopt, Value(12)},
      {"unreadable date", oneValue("<date>garbage</date>"), std::nullopt, Value(Date{0})},
      {"entity that only starts like &amp;", oneValue("<string>&ampx;</string>"), std::nullopt,
       Value("&")},
      {"key without a value", xmlPlist("<dict><key>a</key><string>x</string><key>v</key></dict>"),
       std::nullopt, Value()},
      {"key followed by a key", xmlPlist("<dict><key>v</key><key>b</key></dict>"), std::nullopt,
       Value("b")},
      {"empty integer", oneValue("<integer/>"), std::nullopt, Value(0)},
      {"real with trailing text", oneValue("<real>1.5kg</real>"), std::nullopt, Value(1.5)},
      {"data split by a comment", oneValue("<data>aGVs<!-- x -->bG8=</data>"), Value(Data{"hello"}),
       Value(Data{"hel"})},
      {"data split by a CDATA section", oneValue("<data>aGVs<![CDATA[bG8=]]></data>"),
       Value(Data{"hello"}), Value(Data{"hel"})},
      {"plist inside a value", oneValue("<array><plist><true/></plist></array>"), std::nullopt,
       Value(Array{Value(true)})},
      {"elements after an empty root", "<dict/><key>v</key><true/>", std::nullopt, Value(true)},
      {"document type cut off after an empty root", "<dict/><!DOCTYPE ", std::nullopt, Value()},
  };
  for (const auto& c : cases) {
    // Labels any failure inside the loop with the case name.
    SCOPED_TRACE(c.name);
    const Reading ours = readV(parseXmlPropertyList, c.xml);
    const Reading old = readV(parseXmlPropertyListWithLibplist, c.xml);
    // The old reader's result is checked too, so each case keeps proving that the difference
    // really exists.
    ASSERT_TRUE(old.ok) << old.error;
    EXPECT_EQ(old.value, *c.libplist);
    // Acceptance must match macOS exactly; the value is compared only when macOS accepts.
    EXPECT_EQ(ours.ok, c.macOs.has_value()) << ours.error;
    if (c.macOs) {
      EXPECT_EQ(ours.value, *c.macOs);
    }
  }
}

// Every case here must be accepted by the new reader and give the expected value.
TEST(XmlPropertyList, ReadsScalarsInEveryForm) {
  struct Case {
    std::string element;
    Value expected;
  };
  // Examples traced by the expectations: "0x1F" gives 31 and "-0X10" gives -16; the int64 minimum
  // stays an integer while the unsigned 64-bit maximum, too large for int64, comes back as a real;
  // dates before the epoch are negative; white space inside a string is kept, while base64 may
  // contain it; a key inside an array is read as a plain string.
  const std::vector<Case> cases = {
      {"<integer>42</integer>", Value(42)},
      {"<integer> -7 </integer>", Value(-7)},
      {"<integer>+5</integer>", Value(5)},
      {"<integer>0x1F</integer>", Value(31)},
      {"<integer>-0X10</integer>", Value(-16)},
      {"<integer>-9223372036854775808</integer>", Value(std::numeric_limits<std::int64_t>::min())},
      {"<integer>18446744073709551615</integer>", Value(18446744073709551615.0)},
      {"<real>2.5</real>", Value(2.5)},
      {"<real>-1e3</real>", Value(-1000.0)},
      {"<real>\n  7\n</real>", Value(7.0)},
      {"<date>2025-06-15T12:00:00Z</date>", Value(Date{1749988800})},
      {"<date>1969-12-31T23:59:59Z</date>", Value(Date{-1})},
      {"<date>2100-01-01T00:00:00Z</date>", Value(Date{4102444800.0})},
      {"<data>aGVs\n  bG8=</data>", Value(Data{"hello"})},
      {"<data>aGk=</data>", Value(Data{"hi"})},
      {"<data/>", Value(Data{""})},
      {"<true/>", Value(true)},
      {"<false></false>", Value(false)},
      {"<string/>", Value("")},
      {"<string>&lt;&amp;&gt;&quot;&apos;&#65;&#x42;&#x20AC;</string>", Value("<&>\"'AB\u20AC")},
      {"<string>a<!-- c -->b<![CDATA[<&>]]></string>", Value("ab<&>")},
      {"<string> spaced\r\n</string>", Value(" spaced\r\n")},
      {"<array><key>k</key><integer>1</integer></array>", Value(Array{Value("k"), Value(1)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    const Reading r = readV(parseXmlPropertyList, oneValue(c.element));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value, c.expected);
  }
}

// Each document here must be refused: integers one past either 64-bit limit, empty or malformed
// reals and dates, unknown or out-of-range entities, a bare ampersand, an embedded NUL, and
// dictionaries or roots that are unbalanced, mismatched or never closed.
TEST(XmlPropertyList, RefusesWhatMacOsRefuses) {
  // The NUL case passes an explicit length of 20 so the string keeps the NUL byte and everything
  // after it.
  const std::vector<std::string> cases = {
      oneValue("<integer>1.5</integer>"),
      oneValue("<integer>0x</integer>"),
      oneValue("<integer>18446744073709551616</integer>"),
      oneValue("<integer>-9223372036854775809</integer>"),
      oneValue("<real></real>"),
      oneValue("<date/>"),
      oneValue("<date>2025-06-15 12:00:00</date>"),
      oneValue("<date>2025-13-01T00:00:00Z</date>"),
      oneValue("<string>a & b</string>"),
      oneValue("<string>&nbsp;</string>"),
      oneValue("<string>&#0;</string>"),
      oneValue("<string>&#x110000;</string>"),
      oneValue("<string>&#12a;</string>"),
      oneValue(std::string("<string>a\0b</string>", 20)),
      xmlPlist("<dict><string>no key</string></dict>"),
      xmlPlist("<dict><key>a</key></dict>"),
      xmlPlist("<dict><key>a</key><string>x</string>"),
      xmlPlist("<dict><key>a</key><string>x</array></dict>"),
      xmlPlist("<dict><key>a</key><unknown/></dict>"),
      xmlPlist("<dict><key>a</key><string>x</strin></dict>"),
      xmlPlist("<array>text</array>"),
      "<plist/>",
      "<plist></plist>",
      "<",
      "<!-- never closed",
      "<!doctype plist><dict/>",
      "<dict/></plist>",
      "<plist><array/>",
      "<plist><plist><array/></plist>",
      "<plist><array/><!-- the plist is never closed -->",
  };
  for (const auto& xml : cases) {
    EXPECT_FALSE(parseXmlPropertyList(xml).ok()) << xml;
  }
}

// --- the same tree as the old reader everywhere else
// ----------------------------------------------

// Walks every text of a tree that is itself an XML property list (profiles embedded in a system
// report) so that those are compared too.
void collectEmbedded(const Value& value, std::vector<std::string>& out) {
  // Only strings whose first non-blank characters are "<?xml" are collected; compare limits itself
  // to the remaining length, so a shorter string simply does not match.
  if (const auto* s = value.as<std::string>()) {
    const auto start = s->find_first_not_of(" \t\r\n");
    if (start != std::string::npos && s->compare(start, 5, "<?xml") == 0) out.push_back(*s);
  } else if (const auto* array = value.as<Array>()) {
    for (const auto& item : *array) collectEmbedded(item, out);
  } else if (const auto* dict = value.as<Dict>()) {
    // Dictionary keys are never collected, only values.
    for (const auto& [key, item] : *dict) collectEmbedded(item, out);
  }
}

// Strips a UTF-8 byte order mark, then accepts only text whose first non-blank byte is '<'; an
// empty or all-blank file gives npos and is skipped.
bool looksLikeXml(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const auto start = bytes.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && bytes[start] == '<';
}

// Both readers over one document (and what it embeds); the number of documents compared.
int expectSameReading(std::string_view bytes, const std::string& where) {
  // The mark is removed again here because embedded strings and direct callers pass their text
  // without going through looksLikeXml.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const auto ours = parseXmlPropertyList(bytes);
  const auto old = parseXmlPropertyListWithLibplist(bytes);
  // Both readers must agree on accepting; each side's error text is appended only when that side
  // failed.
  EXPECT_EQ(ours.ok(), old.ok()) << where << ": " << (ours.ok() ? "" : ours.error())
                                 << (old.ok() ? "" : old.error());
  // A document that either reader refused still counts as one compared document, but its tree and
  // embedded texts are not examined.
  if (!ours.ok() || !old.ok()) return 1;
  EXPECT_EQ(*ours, *old) << where;
  std::vector<std::string> embedded;
  collectEmbedded(*ours, embedded);
  // Counts this document plus every embedded one found recursively, each labelled with its index
  // so a failure points to the right text.
  int compared = 1;
  for (std::size_t i = 0; i < embedded.size(); ++i) {
    compared += expectSameReading(embedded[i], where + " embedded #" + std::to_string(i));
  }
  return compared;
}

// Returns the number of documents compared, embedded ones included, so callers can require a
// minimum and an empty or missing set of files fails the test.
int compareXmlFilesUnder(const std::string& folder) {
  int compared = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Directories, links to folders and other special entries are skipped, as are files that do
    // not start like XML.
    if (!entry.is_regular_file()) continue;
    const std::string bytes = zorvan::testing::readWholeFile(entry.path().string());
    if (!looksLikeXml(bytes)) continue;
    compared += expectSameReading(bytes, entry.path().string());
  }
  return compared;
}

TEST(XmlPropertyList, ReadsEverySampleAndFixtureAsTheOldReaderDid) {
  // No published sample or fixture holds one of the faults, so the two readings agree on each.
  EXPECT_GE(compareXmlFilesUnder(ZORVAN_SAMPLES), 40);
  EXPECT_GT(compareXmlFilesUnder(ZORVAN_FIXTURES), 20);
}

TEST(XmlPropertyList, ReadsTheGeneratedReferenceMacAsTheOldReaderDid) {
  TempDir folder;
  std::string failure;
  // Runs the reference script under python3 to build a large fake Mac in the temporary folder,
  // with a fixed time and the samples folder as inputs; any error text lands in failure.
  zorvan::testing::runTool({"/usr/bin/python3", ZORVAN_REFERENCE_MAC_SCRIPT, "--size", "large",
                            "--now", std::to_string(zorvan::testing::kReferenceMacNow), "--samples",
                            ZORVAN_SAMPLES, folder / "mac"},
                           "", std::nullopt, failure);
  // Stops before comparing, so a half-built folder is never read.
  ASSERT_EQ(failure, "");
  // The system report alone embeds hundreds of profiles.
  EXPECT_GT(compareXmlFilesUnder(folder / "mac"), 500);
}

// Markup oddities the old reader accepted must still read to the same tree: leading blank lines, a
// document type with an internal subset, comments holding "--", CRLF line ends, an empty key,
// trailing elements after the plist, a quoted ">" inside an attribute, a bare dict root, nested
// plist roots, processing instructions and text inside true.
TEST(XmlPropertyList, AcceptsTheMarkupQuirksTheOldReaderAccepted) {
  const std::string dict = "<dict><key>a</key><string>x</string></dict>";
  const std::vector<std::string> cases = {
      xmlPlist(dict),
      "\n\n" + xmlPlist(dict),
      "<?xml version=\"1.0\"?><!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist version=\"1\">" +
          dict + "</plist>",
      "<!DOCTYPE plist [ <!ENTITY x \"y\"> ]><plist>" + dict + "</plist>",
      xmlPlist("<dict><key>a</key><!-- -- a comment -- --><string>x</string></dict>"),
      xmlPlist("<dict>\r\n<key>a</key>\r\n<string>x</string>\r\n</dict>"),
      xmlPlist("<dict><key/><string>y</string><key>a</key><string>x</string></dict>"),
      xmlPlist(dict) + "<trailer>junk</trailer>",
      xmlPlist("<dict attr=\"a>b\"><key>a</key><string>x</string></dict >"),
      dict,
      "<plist><plist>" + dict,
      xmlPlist("<dict><key>a</key><?pi here?><string>x</string></dict>"),
      xmlPlist("<dict><key>a</key><true>ignored</true></dict>"),
      "<dict/><!-- nothing but a comment follows -->",
      xmlPlist("<array/>") + "<trailer/>",
      "<plist><plist><array/></plist><?pi?></plist>",
  };
  for (const auto& xml : cases) {
    expectSameReading(xml, xml);
  }
}

TEST(XmlPropertyList, EndsMarkupWhereTheOldReaderEndedIt) {
  // Quoted stretches inside a tag or processing instruction hide a ">" or "?>", a tag's name
  // ends at white space, and a comment's end is looked for after its "<!--": read otherwise, the
  // keys would be <key/> and the processing instruction and comment would end early.
  const std::vector<std::string> cases = {
      xmlPlist("<dict><key \"/><string>x</string></dict>"),
      xmlPlist("<dict><key/ x/><string>x</string></dict>"),
      "<plist><?pi \"?></plist>\"?><true/></plist>",
      "<plist><!--></plist>--><true/></plist>",
  };
  // expectSameReading also checks that both readers accept, since the ok flags must match.
  for (const auto& xml : cases) {
    expectSameReading(xml, xml);
  }
}

}  // namespace
}  // namespace zorvan::worker
