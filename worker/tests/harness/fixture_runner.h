// A CommandRunner for a fixture Mac made by reference_mac/make_reference_mac.py: macOS tool
// command lines are answered from a table of canned outputs, and /usr/bin/sqlite3 runs for real on
// the fixture's own database files. Test-only.
//
// The table is the folder's tools.json: {"commands": [{"program", "args", "stdout", "stderr",
// "exit", "status"}]}. "stdout" and "stderr" name files relative to the folder (absent: empty);
// "status" is a status word ("ok" when exit is 0, else "error", when absent). An argument that
// starts with "@ROOT" stands for the fixture root followed by the rest of the argument.
//
// Answers behave like the real runner's: a deadline that has passed starts nothing ("timeout",
// exit -1); only an "ok" answer carries output; a command line with no entry is a tool that is not
// installed ("missing", exit -1) and is remembered for unanswered(). The canned files are read on
// every call, as a tool's output would be produced on every run. sqlite3 is started only when
// every absolute path among its arguments lies inside the fixture folder (or is /dev/null).
// Safe to share between the probe tasks of one scan.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "worker/coreworker/audit/model/runner.h"

namespace zorvan::worker {

class FixtureRunner final : public CommandRunner {
 public:
  struct Answer {
    std::string stdoutFile;  // absolute; empty for no output
    std::string stderrFile;
    int exitCode = 0;
    Status status = Status::ok;
  };

  // Reads `folder`/tools.json; `root` replaces "@ROOT"; sqlite3 gets `home` as HOME. An error
  // text when the table is unreadable or malformed.
  static base::Result<std::unique_ptr<FixtureRunner>, std::string> load(const std::string& folder,
                                                                        const std::string& root,
                                                                        const std::string& home);

  RunResult run(const Deadline& deadline, Clock::duration limit, const std::string& program,
                const std::vector<std::string>& args) const override;

  // The command lines that had no answer, each as the program and its arguments joined by blanks.
  std::vector<std::string> unanswered() const;

 private:
  using Key = std::pair<std::string, std::vector<std::string>>;
  FixtureRunner(std::string folder, const std::string& home, std::map<Key, Answer> answers)
      : m_folder(std::move(folder)), m_sqlite(home), m_answers(std::move(answers)) {}

  bool insideFixture(const std::vector<std::string>& args) const;

  std::string m_folder;
  SpawnRunner m_sqlite;
  std::map<Key, Answer> m_answers;
  mutable std::mutex m_mutex;
  mutable std::vector<std::string> m_unanswered;
};

}  // namespace zorvan::worker
