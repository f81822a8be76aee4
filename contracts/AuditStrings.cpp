#include "contracts/AuditStrings.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "contracts/Product.h"

namespace zorvan::contracts {
namespace {

constexpr std::size_t kFields = 1 + AppLanguage::kCount;

UChar32 codePointAt(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return U_SENTINEL;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size() - offset, 4));
  int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(bytes + offset, i, length, c);
  return c;
}

UChar32 codePointBefore(std::string_view text, std::size_t offset) {
  if (offset == 0) return U_SENTINEL;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const std::size_t start = offset >= 4 ? offset - 4 : 0;
  auto i = static_cast<int32_t>(offset - start);
  UChar32 c = 0;
  U8_PREV(bytes + start, 0, i, c);
  return c;
}

int graphemeBreak(UChar32 c) {
  if (c < 0) return U_GCB_OTHER;
  return u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// Whether the "|" at `offset` stands alone as a character of its own.
bool isSeparator(std::string_view line, std::size_t offset) {
  const int after = graphemeBreak(codePointAt(line, offset + 1));
  if (after == U_GCB_EXTEND || after == U_GCB_ZWJ || after == U_GCB_SPACING_MARK) return false;
  return graphemeBreak(codePointBefore(line, offset)) != U_GCB_PREPEND;
}

void addLine(AuditTable& table, std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '|' || !isSeparator(line, i)) continue;
    fields.push_back(line.substr(start, i - start));
    start = i + 1;
    if (fields.size() == kFields) return;  // a 14th field is coming: the line is ignored
  }
  fields.push_back(line.substr(start));
  if (fields.size() != kFields) return;
  std::array<std::string, AppLanguage::kCount> texts;
  for (std::size_t column = 0; column < texts.size(); ++column) {
    texts[column] = std::string(fields[column + 1]);
  }
  table.insert_or_assign(std::string(fields[0]), std::move(texts));
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::int64_t i = 0;
  while (i < length) {
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    // U8_NEXT works on int32_t offsets; walk in slices so huge inputs stay in range.
    const auto window = static_cast<int32_t>(std::min<std::int64_t>(length - i, 4));
    int32_t step = 0;
    UChar32 c = 0;
    U8_NEXT(data + i, step, window, c);
    if (c < 0) return false;
    i += step;
  }
  return true;
}

AuditTable AuditStrings::parse(std::string_view text) {
  AuditTable table;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end && (text[i] != '\n' || (i > 0 && text[i - 1] == '\r'))) continue;
    if (i > start) addLine(table, text.substr(start, i - start));
    start = i + 1;
  }
  return table;
}

AuditTable AuditStrings::parseData(std::string_view bytes) {
  if (!isValidUtf8(bytes)) return {};
  return parse(bytes);
}

AuditTable AuditStrings::load(const std::optional<std::filesystem::path>& file) {
  if (!file) return {};
  std::ifstream stream(*file, std::ios::binary);
  if (!stream) return {};
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  if (stream.bad()) return {};
  return parseData(bytes.str());
}

const AuditTable& AuditStrings::values() {
  static const AuditTable table =
      load(Product::resources(Product::kBundleName).resource("Audit", "txt"));
  return table;
}

std::string AuditStrings::text(std::string_view key, AppLanguage language) {
  return text(values(), key, language);
}

std::string AuditStrings::text(const AuditTable& table, std::string_view key,
                               AppLanguage language) {
  if (const auto found = table.find(key); found != table.end()) {
    return found->second[language.index()];
  }
  return std::string(key);
}

}  // namespace zorvan::contracts
