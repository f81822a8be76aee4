// Binary property lists through libplist 2.2; XML and the text form through readers of our own.
// The XML path through libplist is kept beside them as the reference its replacement is tested
// against.
//
// libplist is handed only what it copes with: its tree code recurses once per nesting level and
// its binary reader expands shared objects into copies, so both forms are measured first
// (depth, and for binary the expanded node count) and refused when they pass the bounds. A few
// things macOS reads but libplist 2.2 refuses are smoothed over before the XML reaches it.

#include "worker/coreworker/audit/model/plist.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "worker/coreworker/audit/model/plist_xml.h"
#include "worker/coreworker/audit/model/xml_markup.h"

namespace zorvan::worker {

namespace {

using Failure = base::Result<Value, std::string>;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kBinaryMagic = "bplist";
// libplist's dates count from 2001-01-01; ours from 1970-01-01.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// --- XML ---------------------------------------------------------------------------------------

// One piece of markup, delimited as libplist 2.2 delimits it (quoted stretches skipped where it
// skips them).
struct Markup {
  std::size_t end = std::string_view::npos;  // just past it; npos where libplist refuses it
  bool isTag = false;     // an element's tag, not a comment, CDATA section or declaration
  std::string_view name;  // a tag's name: "dict", "/dict", "key/" for "<key/>"
};

Markup markupAt(std::string_view xml, std::size_t lt) {
  Markup m;
  if (startsWith(xml, lt, "<!--")) {
    m.end = xml::pastMarker(xml, lt + 4, "-->", false);
  } else if (startsWith(xml, lt, "<![CDATA[")) {
    m.end = xml::pastMarker(xml, lt + 9, "]]>", false);
  } else if (startsWith(xml, lt, "<?")) {
    m.end = xml::pastMarker(xml, lt + 2, "?>", true);
  } else if (startsWith(xml, lt, "<!DOCTYPE")) {
    const std::size_t stop = xml::nextOutsideQuotes(xml, lt + 9, "[>");
    if (stop != std::string_view::npos) {
      m.end = xml[stop] == '>' ? stop + 1 : xml::pastMarker(xml, stop, "]>", true);
    }
  } else if (!startsWith(xml, lt, "<!")) {
    m.isTag = true;
    std::size_t nameEnd = lt + 1;
    while (nameEnd < xml.size() && !isXmlSpace(xml[nameEnd]) && xml[nameEnd] != '<' &&
           xml[nameEnd] != '>') {
      ++nameEnd;
    }
    m.name = xml.substr(lt + 1, nameEnd - lt - 1);
    const std::size_t gt = xml::nextOutsideQuotes(xml, nameEnd, "<>");
    if (gt != std::string_view::npos && xml[gt] == '>') m.end = gt + 1;
  }
  return m;
}

// Walks the markup the way libplist 2.2 tokenises it and returns the text to hand over:
// - nesting of <array>/<dict> deeper than kMaxPlistDepth is refused (libplist would recurse);
// - an empty <key/> becomes <key></key> (libplist 2.2 refuses the short form, macOS takes it);
// - whatever follows the end of the root <plist> element is dropped (macOS ignores it, libplist
//   refuses a trailing tag).
// Malformed markup is passed on unchanged from the point where it starts: libplist refuses it.
// Comments, CDATA sections and character data are copied byte for byte.
base::Result<std::string, std::string> prepareXml(std::string_view xml) {
  std::string out;
  out.reserve(xml.size());
  int containers = 0;
  int plists = 0;
  std::size_t i = 0;
  while (i < xml.size()) {
    const std::size_t lt = xml.find('<', i);
    out.append(xml.substr(i, lt - i));
    if (lt == std::string_view::npos) break;
    const Markup markup = markupAt(xml, lt);
    if (markup.end == std::string_view::npos) {
      out.append(xml.substr(lt));
      break;
    }
    const std::size_t next = markup.end;
    i = next;
    if (!markup.isTag) {
      out.append(xml.substr(lt, next - lt));
      continue;
    }
    std::string_view name = markup.name;
    const bool empty = xml[next - 2] == '/';
    // The "/" leaves the name only where the name runs up to it: "<key/>", not "<key/ x/>".
    if (empty && lt + 1 + name.size() == next - 1) name.remove_suffix(1);

    if (name == "array" || name == "dict") {
      if (!empty && ++containers > kMaxPlistDepth) {
        return base::Result<std::string, std::string>::failure("nesting too deep");
      }
    } else if (name == "/array" || name == "/dict") {
      if (containers > 0) --containers;
    } else if (name == "plist") {
      if (!empty) ++plists;
    } else if (name == "/plist") {
      if (plists > 0 && --plists == 0) {
        out.append(xml.substr(lt, next - lt));
        break;
      }
    } else if (name == "key" && empty) {
      out += "<key></key>";
      continue;
    }
    out.append(xml.substr(lt, next - lt));
  }
  return out;
}

// --- binary ------------------------------------------------------------------------------------

std::uint64_t readBigEndian(const unsigned char* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t k = 0; k < n; ++k) v = (v << 8) | p[k];
  return v;
}

// Walks the object graph from the root as libplist would expand it, without building anything:
// refuses references out of range, nesting deeper than kMaxPlistDepth (which also catches
// cycles), more than kMaxBinaryPlistNodes nodes after expansion (shared objects are copied once
// per reference, so a small file could otherwise grow a tree of billions of nodes), and
// dictionary keys that libplist 2.2 cannot hand back (a UTF-16 key holding U+0000 trips an
// assertion in its key getter and aborts the process).
class BinaryShape {
 public:
  explicit BinaryShape(std::string_view bytes)
      : m_data(reinterpret_cast<const unsigned char*>(bytes.data())), m_size(bytes.size()) {}

  std::optional<std::string> check() {
    if (m_size < kHeader + kTrailer) return "truncated binary property list";
    const std::size_t trailer = m_size - kTrailer;
    m_offsetSize = m_data[trailer + 6];
    m_refSize = m_data[trailer + 7];
    m_objects = readBigEndian(m_data + trailer + 8, 8);
    const std::uint64_t root = readBigEndian(m_data + trailer + 16, 8);
    m_table = readBigEndian(m_data + trailer + 24, 8);
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_objects == 0 ||
        root >= m_objects || m_table < kHeader || m_table >= trailer ||
        m_objects > (trailer - m_table) / m_offsetSize) {
      return "malformed binary property list trailer";
    }
    m_keyChecked.assign(static_cast<std::size_t>(m_objects), false);

    if (auto error = visit(root)) return error;
    while (!m_stack.empty()) {
      Frame& top = m_stack.back();
      if (top.remaining == 0) {
        m_stack.pop_back();
        continue;
      }
      const std::uint64_t index = readBigEndian(m_data + top.refs, m_refSize);
      top.refs += m_refSize;
      --top.remaining;
      if (auto error = visit(index)) return error;
    }
    return std::nullopt;
  }

 private:
  static constexpr std::size_t kHeader = 8;
  static constexpr std::size_t kTrailer = 32;

  struct Object {
    unsigned type;         // high nibble of the marker
    std::uint64_t length;  // low nibble, or the integer that follows when it is 0xF
    std::size_t body;      // offset of what follows the marker and length
  };
  struct Frame {
    std::size_t refs;         // offset of the next reference to follow
    std::uint64_t remaining;  // references left in this container
  };

  std::optional<Object> object(std::uint64_t index) const {
    if (index >= m_objects) return std::nullopt;
    const std::uint64_t at = readBigEndian(m_data + m_table + index * m_offsetSize, m_offsetSize);
    if (at < kHeader || at >= m_table) return std::nullopt;
    std::size_t pos = static_cast<std::size_t>(at);
    const unsigned marker = m_data[pos++];
    Object o{marker & 0xF0u, marker & 0x0Fu, pos};
    const bool sized = o.type == 0x40 || o.type == 0x50 || o.type == 0x60 || o.type == 0xA0 ||
                       o.type == 0xC0 || o.type == 0xD0;
    if (sized && o.length == 0x0F) {
      if (pos >= m_table || (m_data[pos] & 0xF0) != 0x10 || (m_data[pos] & 0x0F) > 3) {
        return std::nullopt;
      }
      const std::size_t width = std::size_t{1} << (m_data[pos] & 0x0F);
      ++pos;
      if (width > m_table - pos) return std::nullopt;
      o.length = readBigEndian(m_data + pos, width);
      o.body = pos + width;
    }
    return o;
  }

  // Counts one node; a container with references becomes the new top frame.
  std::optional<std::string> visit(std::uint64_t index) {
    if (++m_nodes > kMaxBinaryPlistNodes) return "too many objects";
    const auto o = object(index);
    if (!o) return "malformed object reference";
    if (o->type != 0xA0 && o->type != 0xC0 && o->type != 0xD0) return std::nullopt;
    if (m_stack.size() >= static_cast<std::size_t>(kMaxPlistDepth)) return "nesting too deep";
    std::uint64_t refs = o->length;
    if (o->type == 0xD0) {
      if (refs > std::numeric_limits<std::uint64_t>::max() / 2) return "container too large";
      refs *= 2;  // keys, then values
    }
    if (refs > (m_table - o->body) / m_refSize) return "container runs past the object area";
    if (o->type == 0xD0) {
      for (std::uint64_t k = 0; k < o->length; ++k) {
        if (!keyReadable(readBigEndian(m_data + o->body + k * m_refSize, m_refSize))) {
          return "dictionary key with a NUL character";
        }
      }
    }
    m_stack.push_back({o->body, refs});
    return std::nullopt;
  }

  bool keyReadable(std::uint64_t index) {
    if (index >= m_objects || m_keyChecked[static_cast<std::size_t>(index)]) return true;
    m_keyChecked[static_cast<std::size_t>(index)] = true;
    const auto o = object(index);
    if (!o || o->type != 0x60) return true;  // other problems are libplist's to refuse
    if (o->length > (m_table - o->body) / 2) return true;
    for (std::uint64_t u = 0; u < o->length; ++u) {
      const std::size_t at = o->body + static_cast<std::size_t>(u) * 2;
      if (m_data[at] == 0 && m_data[at + 1] == 0) return false;
    }
    return true;
  }

  const unsigned char* m_data;
  std::size_t m_size;
  std::size_t m_offsetSize = 0;
  std::size_t m_refSize = 0;
  std::uint64_t m_objects = 0;
  std::uint64_t m_table = 0;
  std::size_t m_nodes = 0;
  std::vector<Frame> m_stack;
  std::vector<bool> m_keyChecked;
};

// --- conversion --------------------------------------------------------------------------------

// libplist 2.2 keeps full-width values internally but its getters narrow some of them; its XML
// writer does not, so a lone node written out tells what the getter cannot.
std::string writtenAsXml(plist_t node) {
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(node, &xml, &length);
  if (xml == nullptr) return {};
  std::string out(xml, length);
  plist_to_xml_free(xml);
  return out;
}

std::string_view elementText(std::string_view xml, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  const auto begin = xml.find(open);
  if (begin == std::string_view::npos) return {};
  const auto from = begin + open.size();
  const auto end = xml.find(close, from);
  if (end == std::string_view::npos) return {};
  return xml.substr(from, end - from);
}

// Values above INT64_MAX come back from the getter as the same 64 bits whether the document said
// -1 or 18446744073709551615; the written form tells which. Unsigned values that large become
// doubles, the only type here that holds their magnitude.
Value integerValue(plist_t node) {
  std::uint64_t raw = 0;
  plist_get_uint_val(node, &raw);
  if (raw <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return Value(static_cast<std::int64_t>(raw));
  }
  const std::string xml = writtenAsXml(node);
  const std::string_view text = elementText(xml, "integer");
  if (!text.empty() && text.front() != '-') return Value(static_cast<double>(raw));
  return Value(static_cast<std::int64_t>(raw));
}

// The getter truncates the seconds to 32 bits (dates past 2069 wrap); the written form carries
// whole seconds at full width and the getter the fraction.
Value dateValue(plist_t node) {
  std::int32_t sec = 0;
  std::int32_t usec = 0;
  plist_get_date_val(node, &sec, &usec);
  double seconds = static_cast<double>(sec) + kSecondsFrom1970To2001;
  const std::string xml = writtenAsXml(node);
  if (const auto whole = parseXmlDate(elementText(xml, "date"))) {
    seconds = static_cast<double>(*whole);
  }
  return Value(Date{seconds + static_cast<double>(usec) / 1e6});
}

// `depth` counts the containers around the node.
base::Result<Value, std::string> convert(plist_t node, int depth) {
  const plist_type type = plist_get_node_type(node);
  if ((type == PLIST_ARRAY || type == PLIST_DICT) && depth >= kMaxPlistDepth) {
    return Failure::failure("nesting too deep");
  }
  switch (type) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT:
      return integerValue(node);
    case PLIST_UID: {
      std::uint64_t uid = 0;
      plist_get_uid_val(node, &uid);
      return Value(static_cast<std::int64_t>(uid & 0x7FFFFFFFFFFFFFFFull));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      std::uint64_t length = 0;
      const char* s = plist_get_string_ptr(node, &length);
      return Value(s != nullptr ? std::string(s, static_cast<std::size_t>(length)) : std::string());
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* p = plist_get_data_ptr(node, &length);
      return Value(Data{p != nullptr ? std::string(p, static_cast<std::size_t>(length)) : ""});
    }
    case PLIST_DATE:
      return dateValue(node);
    case PLIST_ARRAY: {
      Array array;
      array.reserve(plist_array_get_size(node));
      plist_array_iter it = nullptr;
      plist_array_new_iter(node, &it);
      std::unique_ptr<void, FreeDeleter> owner(it);
      while (true) {
        plist_t item = nullptr;
        plist_array_next_item(node, it, &item);
        if (item == nullptr) break;
        auto value = convert(item, depth + 1);
        if (!value) return value;
        array.push_back(std::move(*value));
      }
      return Value(std::move(array));
    }
    case PLIST_DICT: {
      std::vector<Dict::Entry> entries;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      std::unique_ptr<void, FreeDeleter> owner(it);
      while (true) {
        char* rawKey = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &rawKey, &item);
        std::unique_ptr<char, FreeDeleter> key(rawKey);
        if (item == nullptr) break;
        auto value = convert(item, depth + 1);
        if (!value) return value;
        entries.emplace_back(key ? std::string(key.get()) : std::string(), std::move(*value));
      }
      return Value(Dict::fromEntries(std::move(entries)));
    }
    default:
      return Value();
  }
}

base::Result<Value, std::string> fromLibplist(plist_t raw, std::string_view form) {
  if (raw == nullptr) return Failure::failure("malformed " + std::string(form) + " property list");
  PlistPtr owner(raw);
  return convert(raw, 0);
}

base::Result<Value, std::string> parseBinary(std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    return Failure::failure("document too large");
  }
  if (auto error = BinaryShape(bytes).check()) return Failure::failure(*error);
  plist_t raw = nullptr;
  plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
  return fromLibplist(raw, "binary");
}

}  // namespace

base::Result<Value, std::string> parseXmlPropertyListWithLibplist(std::string_view bytes) {
  auto prepared = prepareXml(bytes);
  if (!prepared) return Failure::failure(prepared.error());
  const std::string& xml = *prepared;
  if (xml.size() > std::numeric_limits<std::uint32_t>::max()) {
    return Failure::failure("document too large");
  }
  plist_t raw = nullptr;
  plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &raw);
  return fromLibplist(raw, "XML");
}

base::Result<Value, std::string> parsePropertyList(std::string_view bytes) {
  if (bytes.substr(0, kBinaryMagic.size()) == kBinaryMagic) return parseBinary(bytes);
  std::string_view body = bytes;
  if (body.substr(0, kBom.size()) == kBom) body.remove_prefix(kBom.size());
  std::size_t first = 0;
  while (first < body.size() && isXmlSpace(body[first])) ++first;
  if (first < body.size() && body[first] == '<') return parseXmlPropertyList(body);
  return parseTextPropertyList(bytes);
}

}  // namespace zorvan::worker
