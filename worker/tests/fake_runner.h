// A CommandRunner that answers from a table instead of starting programs.
//
// Answers are keyed by program path and arguments, exactly. A command with no answer behaves like
// a tool that is not installed ("missing", exit -1); a deadline that has already passed starts
// nothing ("timeout"), as with the real runner. Every call that reached the table is recorded,
// answered or not. Safe to share between the probe tasks of one scan.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "worker/coreworker/audit/model/runner.h"

namespace zorvan::worker {

class FakeRunner final : public CommandRunner {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> args;
    Clock::duration limit{};
  };

  static RunResult ok(std::string out, std::string err = {}) {
    return RunResult{std::move(out), std::move(err), 0, Status::ok};
  }
  // A run that did not end "ok" returns no output, whatever the tool printed.
  static RunResult failed(Status status, int exitCode = 1) {
    return RunResult{{}, {}, exitCode, status};
  }

  FakeRunner& on(std::string program, std::vector<std::string> args, RunResult result) {
    std::lock_guard lock(m_mutex);
    m_answers[{std::move(program), std::move(args)}] = std::move(result);
    return *this;
  }

  RunResult run(const Deadline& deadline, Clock::duration limit, const std::string& program,
                const std::vector<std::string>& args) const override {
    if (deadline.passed()) return failed(Status::timeout, -1);
    std::lock_guard lock(m_mutex);
    m_calls.push_back(Call{program, args, limit});
    auto it = m_answers.find({program, args});
    return it != m_answers.end() ? it->second : failed(Status::missing, -1);
  }

  std::vector<Call> calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

 private:
  mutable std::mutex m_mutex;
  std::map<std::pair<std::string, std::vector<std::string>>, RunResult> m_answers;
  mutable std::vector<Call> m_calls;
};

}  // namespace zorvan::worker
