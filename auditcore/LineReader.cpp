#include "auditcore/LineReader.h"

namespace zorvan::auditcore {

LineReader::LineReader(std::size_t maxLineBytes) : m_maxLineBytes(maxLineBytes) {}

void LineReader::feed(std::string_view chunk, const LineHandler& onLine) {
  while (!chunk.empty()) {
    const std::size_t newline = chunk.find('\n');
    const std::string_view piece = chunk.substr(0, newline);
    if (m_skipping) {
      if (newline != std::string_view::npos) m_skipping = false;
    } else if (m_pending.size() + piece.size() >= m_maxLineBytes) {
      ++m_dropped;
      m_pending.clear();
      m_pending.shrink_to_fit();
      m_skipping = newline == std::string_view::npos;
    } else if (newline == std::string_view::npos) {
      m_pending.append(piece);
    } else if (m_pending.empty()) {
      onLine(piece);
    } else {
      m_pending.append(piece);
      onLine(m_pending);
      m_pending.clear();
    }
    if (newline == std::string_view::npos) break;
    chunk.remove_prefix(newline + 1);
  }
}

void LineReader::finish(const LineHandler& onLine) {
  if (!m_skipping && !m_pending.empty()) onLine(m_pending);
  m_pending.clear();
  m_skipping = false;
}

}  // namespace zorvan::auditcore
