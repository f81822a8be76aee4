// Property-list readers. Binary goes through libplist; XML (plist_xml.h) and the old text form
// ("{ key = value; }") have readers of our own. All produce the shared Value tree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

// Nesting of dictionaries and arrays (the root container is level 1) beyond which a document is
// refused rather than read.
inline constexpr int kMaxPlistDepth = 512;

// A binary property list may reference one object from many places; each reference becomes its
// own copy in the tree. Documents that would expand past this many nodes are refused.
inline constexpr std::size_t kMaxBinaryPlistNodes = std::size_t{1} << 20;

// Any of the three forms, told apart by their first bytes: "bplist" is binary; "<" (after an
// optional UTF-8 byte order mark and white space) is XML; anything else is the text form.
// Never throws, never crashes on hostile input; the error is a short English description.
//
// Conversion: integers stay int64 (an unsigned value above INT64_MAX becomes a double), reals
// are doubles, dates are seconds since 1970, data stays bytes, UIDs become int64; duplicate
// dictionary keys keep the last value. Strings keep the document's bytes (no UTF-8 repair).
//
// XML is read as macOS reads it (plist_xml.h): a byte order mark, any version attribute or
// doctype, comments anywhere between elements (also with "--" inside), CRLF line ends, an empty
// <key/>, and anything after the end of the root element are all accepted; a malformed number or
// date, an unknown entity and a key without a value are errors.
base::Result<Value, std::string> parsePropertyList(std::string_view bytes);

// The old text form alone (also known as the OpenStep / NeXTSTEP form): dictionaries
// `{ key = value; }` (the ";" before "}" may be missing; `key;` stands for `key = key;`), arrays
// `( a, b, )`, strings quoted with " or ' (escapes \a \b \f \n \r \t \v, \\, \", \', octal \NNN,
// \UXXXX with surrogate pairs) or unquoted (letters, digits and _$+/:.-), data `<0fa1 b2>`,
// comments // and /* */, an optional UTF-8 byte order mark. Every scalar is a string (no
// number inference). A document of `key = value;` entries without braces (a .strings file) reads
// as a dictionary. Octal escapes above 127 are read as Latin-1, not NeXTSTEP, characters.
base::Result<Value, std::string> parseTextPropertyList(std::string_view bytes);

}  // namespace zorvan::worker
