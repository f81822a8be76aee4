// The XML property-list reader against libplist 2.2 (the reader it replaced): both must agree on
// every document, except where libplist is wrong. Where libplist reads a document that ours
// refuses, our error names the fault (mendedError); where both read it but differently, the text
// that libplist misreads is recognised (the predicates below). Each class says why libplist is
// wrong.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/plist_xml.h"
#include "worker/coreworker/audit/model/xml_markup.h"

namespace {

using zorvan::worker::Array;
using zorvan::worker::Dict;
using zorvan::worker::Value;

// Value equality that takes two NaNs as equal.
bool same(const Value& a, const Value& b) {
  const auto* da = a.as<double>();
  const auto* db = b.as<double>();
  if (da != nullptr && db != nullptr && std::isnan(*da) && std::isnan(*db)) return true;
  const auto* aa = a.as<Array>();
  const auto* ab = b.as<Array>();
  if (aa != nullptr && ab != nullptr) {
    if (aa->size() != ab->size()) return false;
    for (std::size_t i = 0; i < aa->size(); ++i) {
      if (!same((*aa)[i], (*ab)[i])) return false;
    }
    return true;
  }
  const auto* ma = a.as<Dict>();
  const auto* mb = b.as<Dict>();
  if (ma != nullptr && mb != nullptr) {
    if (ma->size() != mb->size()) return false;
    for (auto i = ma->begin(), j = mb->begin(); i != ma->end(); ++i, ++j) {
      if (i->first != j->first || !same(i->second, j->second)) return false;
    }
    return true;
  }
  return a == b;
}

// Errors of ours on documents libplist reads, each where libplist is wrong.
bool mendedError(const std::string& error) {
  static const std::set<std::string> kMended = {
      "malformed number",     // "12abc" read as 12, "<integer/>" as 0, "1.5kg" as 1.5
      "malformed date",       // an unreadable date read as 1970-01-01
      "unknown entity",       // "&ampx;" read as "&" (an entity that starts like a known one)
      "key without a value",  // the key dropped
      "NUL character",        // names and texts cut short at one
      // Elements after an empty root container read into it; XML allows none after the root.
      "content after the root element",
      // A <plist> taken anywhere as a wrapper; the DTD allows it only around the root value.
      "plist element inside a value",
      // A document type declaration that runs to the end after white space taken as complete.
      "unterminated document type",
  };
  return kMended.contains(error);
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isXmlSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isXmlSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Whether `test` holds for one <name> element with content, given its text up to the first markup
// inside it and the document from that markup on. Every element either reader reads is visited
// (the name ends at white space or ">", quoted stretches are skipped); so is text that only looks
// like one, inside a comment or a quote, which leaves out a few more documents than needed.
template <typename Test>
bool anyElement(std::string_view xml, std::string_view name, Test test) {
  const std::string open = "<" + std::string(name);
  for (std::size_t at = xml.find(open); at != std::string_view::npos; at = xml.find(open, at + 1)) {
    const std::size_t after = at + open.size();
    if (after < xml.size() && xml[after] != '>' && !isXmlSpace(xml[after])) continue;
    const std::size_t gt = zorvan::worker::xml::nextOutsideQuotes(xml, after, "<>");
    if (gt == std::string_view::npos || xml[gt] != '>' || xml[gt - 1] == '/') continue;
    const std::size_t lt = std::min(xml.find('<', gt), xml.size());
    if (test(xml.substr(gt + 1, lt - gt - 1), xml.substr(lt))) return true;
  }
  return false;
}

// An <integer> whose digits start with "0" and another digit: libplist reads them as octal.
bool hasOctalLookingInteger(std::string_view xml) {
  return anyElement(xml, "integer", [](std::string_view text, std::string_view) {
    text = trimmed(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    return text.size() >= 2 && text[0] == '0' && text[1] >= '0' && text[1] <= '9';
  });
}

// A <date> whose text up to its first markup is not YYYY-MM-DDTHH:MM:SSZ with every field in its
// range, or is that with white space after it to 32 characters or more: libplist and our reader
// normalise out-of-range fields (hour 62, a year past 9999) to different instants, and no real
// property list holds such a date; libplist reads only the text before a comment, and a text of
// 32 characters or more (from the first that is not white space) as 1970-01-01.
bool hasUnusualDate(std::string_view xml) {
  const auto field = [](std::string_view text, std::size_t at, int least, int most) {
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value >= least && value <= most;
  };
  return anyElement(xml, "date", [&](std::string_view text, std::string_view rest) {
    const std::string_view date = trimmed(text);
    const std::size_t fromDate = text.size() - static_cast<std::size_t>(date.data() - text.data());
    if (date.size() != 20 || fromDate >= 32 || rest.substr(0, 2) == "<!") return true;
    for (std::size_t i = 0; i < date.size(); ++i) {
      const char expected = "dddd-dd-ddTdd:dd:ddZ"[i];
      if (expected == 'd' ? (date[i] < '0' || date[i] > '9') : date[i] != expected) return true;
    }
    return !field(date, 5, 1, 12) || !field(date, 8, 1, 31) || !field(date, 11, 0, 23) ||
           !field(date, 14, 0, 59) || !field(date, 17, 0, 59);
  });
}

// A <data> element whose text a comment or CDATA section splits: libplist decodes only the text
// before the first of them, while the element's character data is all of its text.
bool hasSplitData(std::string_view xml) {
  return anyElement(xml, "data", [](std::string_view, std::string_view rest) {
    return rest.substr(0, 2) == "<!";
  });
}

// An <integer> whose content opens (after white space) with a comment or CDATA section: libplist
// skips only the white space before that markup, takes the white space after it as the number's
// first character, misses the sign and reads " -42" as 2^64 - 42.
bool hasIntegerOpeningWithMarkup(std::string_view xml) {
  return anyElement(xml, "integer", [](std::string_view text, std::string_view rest) {
    return trimmed(text).empty() && rest.substr(0, 2) == "<!";
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  if (size > 4096) return 0;  // keeps each run short; structure, not volume, finds differences
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto ours = parseXmlPropertyList(input);
  const auto old = parseXmlPropertyListWithLibplist(input);
  if (ours.ok() && old.ok()) {
    if (!same(*ours, *old) && !hasOctalLookingInteger(input) && !hasUnusualDate(input) &&
        !hasSplitData(input) && !hasIntegerOpeningWithMarkup(input)) {
      std::abort();
    }
  } else if (!ours.ok() && old.ok()) {
    if (!mendedError(ours.error())) std::abort();
  } else if (ours.ok() && !old.ok()) {
    std::abort();  // never more lenient than the old reader
  }
  return 0;
}
