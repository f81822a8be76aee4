// An output that takes what a script of steps says, a step per writeSome() call, and keeps what it
// took. After the last step it takes everything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/desktop/DocumentWriter.h"

namespace zorvan::desktop::testing {

struct ChannelStep {
  std::size_t take = 0;  // bytes taken (at most what is offered), when `error` is none
  std::error_code error;
};

inline ChannelStep taking(std::size_t bytes) { return {bytes, {}}; }
inline ChannelStep failing(int error) { return {0, {error, std::generic_category()}}; }

class ScriptedChannel : public OutputChannel {
 public:
  explicit ScriptedChannel(std::vector<ChannelStep> steps = {}) : m_steps(std::move(steps)) {}

  base::Result<std::size_t, std::error_code> writeSome(std::string_view bytes) override {
    ++m_calls;
    if (m_next >= m_steps.size()) {
      m_taken.append(bytes);
      return bytes.size();
    }
    const ChannelStep step = m_steps[m_next++];
    if (step.error) return base::failure(step.error);
    const std::size_t n = std::min(step.take, bytes.size());
    m_taken.append(bytes.substr(0, n));
    return n;
  }

  const std::string& taken() const { return m_taken; }
  std::size_t calls() const { return m_calls; }

 private:
  std::vector<ChannelStep> m_steps;
  std::size_t m_next = 0;
  std::size_t m_calls = 0;
  std::string m_taken;
};

}  // namespace zorvan::desktop::testing
