// The XML form of property lists, read the way macOS reads it. parsePropertyList (plist.h) is the
// entry point for probes; these are its parts, visible for the tests and the fuzzers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

// One pass over the document, straight into a Value. Expects the text after an optional byte
// order mark. Accepted around the root element: white space, processing instructions, comments,
// a document type declaration (with an internal subset), and any number of <plist> openings;
// whatever follows the end of the root value is not read, except after an empty root <dict/> or
// <array/>: each <plist> opened before it must close first, with nothing but those declarations
// between (with none open, nothing but declarations may follow).
//
// Values:
// - <integer>: optional white space, an optional sign, then decimal digits or "0x" and hex
//   digits, then optional white space; nothing else ("010" is ten, "12abc" an error). Values
//   from -2^63 to 2^63-1 become int64; larger positive values up to 2^64-1 become doubles; beyond
//   that is an error.
// - <real>: a whole floating-point number (strtod's forms, "nan" and "inf" included) between
//   optional white space; anything left over is an error.
// - <date>: "YYYY-MM-DDTHH:MM:SSZ" (the year may be negative or of any length up to 12 digits);
//   anything else is an error. Seconds since 1970.
// - <data>: base64; white space and characters outside the alphabet are skipped, "=" ends a group.
//   Like every text, it is all the character data of the element, around comments and CDATA.
// - <string> and <key>: the text with the five entities (&amp; &lt; &gt; &quot; &apos;) and
//   numeric character references (1 to U+10FFFF) replaced; any other "&" is an error. CDATA
//   sections are taken as they are; comments inside the text are left out. Bytes are kept (no
//   UTF-8 repair).
// - <true/>, <false/> (their content, if any, is ignored), <array>, <dict>; a <plist> inside a
//   value is an error. The empty forms <string/>, <key/>, <data/>, <array/> and <dict/> are empty
//   values; <integer/>, <real/> and <date/> are errors.
// - In a <dict>, every <key> needs a value and every value a key; a later duplicate key wins.
//   A <key> outside a dictionary reads as a string.
// A NUL byte anywhere in the document is an error. Containers nest at most kMaxPlistDepth levels
// (plist.h). Never throws; the error is a short English text.
base::Result<Value, std::string> parseXmlPropertyList(std::string_view xml);

// The same document read through libplist 2.2 (with the pre-pass that lets it accept what macOS
// accepts). Production code does not use it: it is the reference the differential tests and the
// fuzzer hold the reader above against. Where the two differ, libplist is wrong: it reads
// <integer>010</integer> as 8 (octal) and "12abc" as 12, an unreadable <date> as 1970-01-01,
// "&ampx;" as "&" (any entity that starts like a known one), drops a <key> without a value,
// decodes a <data> element only up to a comment or CDATA section inside it, reads elements after
// an empty root container into it, takes a <plist> inside a value as a wrapper, and takes a
// document type declaration that the end of the document cuts off after white space as complete.
base::Result<Value, std::string> parseXmlPropertyListWithLibplist(std::string_view xml);

// "YYYY-MM-DDTHH:MM:SSZ" (the year may be negative, or up to 12 digits long) to seconds since 1970.
std::optional<std::int64_t> parseXmlDate(std::string_view text);

}  // namespace zorvan::worker
