// Splits a byte stream (the log tool's standard output) into lines without ever holding more
// than ManagementActivity::kMaxLineBytes - 1 bytes of one line.
//
// A line ends at "\n" (the log tool writes nothing else; a "\r" would stay part of the line). A
// line that reaches kMaxLineBytes bytes (its break not counted) is dropped as soon as it gets that
// long: the bytes held so far are released and the rest up to the next break is skipped unread, so
// an endless line costs no memory. Lines are handed over without their break; empty lines are
// handed over too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "auditcore/ManagementActivity.h"

namespace zorvan::auditcore {

class LineReader {
 public:
  using LineHandler = std::function<void(std::string_view line)>;

  explicit LineReader(std::size_t maxLineBytes = ManagementActivity::kMaxLineBytes);

  // Consumes a chunk of any size, calling `onLine` for every line it completes.
  void feed(std::string_view chunk, const LineHandler& onLine);
  // At the end of the stream: hands over an unterminated last line, unless it was too long.
  void finish(const LineHandler& onLine);

  // Bytes of the current unfinished line held in memory; always below the limit.
  std::size_t pendingBytes() const { return m_pending.size(); }
  // Lines dropped so far for reaching the limit.
  std::uint64_t droppedLines() const { return m_dropped; }

 private:
  std::size_t m_maxLineBytes;
  std::string m_pending;
  bool m_skipping = false;
  std::uint64_t m_dropped = 0;
};

}  // namespace zorvan::auditcore
