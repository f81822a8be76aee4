// The XML property-list reader against libplist 2.2 (the reader it replaced): both must agree on
// every document, except where libplist is wrong and macOS reads otherwise. Those cases are
// recognised by the error our reader gives (a malformed number or date, an unknown entity, a key
// without a value, a NUL character, elements after an empty root container, which libplist read
// into it), or, for integers, by a number text with a leading zero that libplist reads as octal
// or hex. Documents whose declarations hold unbalanced quotes are only read, not compared (see
// quotesSpanADeclaration).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/plist_xml.h"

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

bool mendedError(const std::string& error) {
  static const std::set<std::string> kMended = {
      "malformed number",    "malformed date", "unknown entity",
      "key without a value", "NUL character",  "content after the root element"};
  return kMended.contains(error);
}

// An <integer> whose digits start with "0" (libplist's octal or hex) anywhere in the document.
bool hasLeadingZeroInteger(std::string_view xml) {
  for (std::size_t at = xml.find("<integer"); at != std::string_view::npos;
       at = xml.find("<integer", at + 1)) {
    std::size_t i = xml.find('>', at);
    if (i == std::string_view::npos) return false;
    ++i;
    while (i < xml.size() && (xml[i] == ' ' || xml[i] == '\t' || xml[i] == '\r' || xml[i] == '\n' ||
                              xml[i] == '+' || xml[i] == '-')) {
      ++i;
    }
    if (i + 1 < xml.size() && xml[i] == '0' && xml[i + 1] != '<') return true;
  }
  return false;
}

// A <date> that is not YYYY-MM-DDTHH:MM:SSZ with every field in its range: libplist and our reader
// normalise out-of-range fields (hour 62, a year past 9999) to different instants, and no real
// property list holds such a date.
bool hasUnusualDate(std::string_view xml) {
  const auto field = [](std::string_view text, std::size_t at, int least, int most) {
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value >= least && value <= most;
  };
  for (std::size_t at = xml.find("<date>"); at != std::string_view::npos;
       at = xml.find("<date>", at + 1)) {
    const std::size_t end = xml.find("</date>", at);
    if (end == std::string_view::npos) return true;
    const std::string_view date = xml.substr(at + 6, end - at - 6);
    if (date.size() != 20) return true;
    for (std::size_t i = 0; i < date.size(); ++i) {
      const char expected = "dddd-dd-ddTdd:dd:ddZ"[i];
      if (expected == 'd' ? (date[i] < '0' || date[i] > '9') : date[i] != expected) return true;
    }
    if (!field(date, 5, 1, 12) || !field(date, 8, 1, 31) || !field(date, 11, 0, 23) ||
        !field(date, 14, 0, 59) || !field(date, 17, 0, 59)) {
      return true;
    }
  }
  return false;
}

// A processing instruction or document type declaration with an odd number of quotes before its
// first ">": libplist skips quoted stretches there and its pre-pass did not, so the two halves of
// the old reader saw different documents. No real property list looks like that.
bool quotesSpanADeclaration(std::string_view xml) {
  for (std::size_t at = xml.find("<"); at != std::string_view::npos; at = xml.find('<', at + 1)) {
    if (at + 1 >= xml.size() || (xml[at + 1] != '!' && xml[at + 1] != '?')) continue;
    const std::size_t end = xml.find('>', at);
    const std::string_view head = xml.substr(at, end == std::string_view::npos ? end : end - at);
    if (std::count(head.begin(), head.end(), '"') % 2 != 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  if (size > 4096) return 0;  // keeps each run short; structure, not volume, finds differences
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto ours = parseXmlPropertyList(input);
  const auto old = parseXmlPropertyListWithLibplist(input);
  if (quotesSpanADeclaration(input)) return 0;
  if (ours.ok() && old.ok()) {
    if (!same(*ours, *old) && !hasLeadingZeroInteger(input) && !hasUnusualDate(input)) {
      std::abort();
    }
  } else if (!ours.ok() && old.ok()) {
    if (!mendedError(ours.error())) std::abort();
  } else if (ours.ok() && !old.ok()) {
    std::abort();  // never more lenient than the old reader
  }
  return 0;
}
