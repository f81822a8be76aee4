#include "worker/tests/harness/fixture_runner.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace zorvan::worker {

namespace {

constexpr std::string_view kRootMark = "@ROOT";
constexpr std::string_view kSqlite = "/usr/bin/sqlite3";

// One read of the whole file: the scan's own cost is what the bench measures, not this copy.
std::optional<std::string> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const auto size = in.tellg();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return std::nullopt;
  return bytes;
}

std::optional<Status> statusOf(std::string_view word) {
  for (Status s : {Status::ok, Status::partial, Status::format, Status::limit, Status::timeout,
                   Status::missing, Status::denied, Status::error, Status::off}) {
    if (protocol::toText(s) == word) return s;
  }
  return std::nullopt;
}

std::string joined(const std::string& program, const std::vector<std::string>& args) {
  std::string out = program;
  for (const std::string& arg : args) out += " " + arg;
  return out;
}

}  // namespace

base::Result<std::unique_ptr<FixtureRunner>, std::string> FixtureRunner::load(
    const std::string& folder, const std::string& root, const std::string& home) {
  using R = base::Result<std::unique_ptr<FixtureRunner>, std::string>;
  const auto text = slurp(folder + "/tools.json");
  if (!text) return R::failure("cannot read " + folder + "/tools.json");
  const auto table = nlohmann::json::parse(*text, nullptr, false);
  if (!table.is_object() || !table.contains("commands") || !table["commands"].is_array()) {
    return R::failure("tools.json holds no command list");
  }
  std::map<Key, Answer> answers;
  for (const auto& entry : table["commands"]) {
    try {
      Key key{entry.at("program").get<std::string>(), {}};
      for (const auto& arg : entry.at("args")) {
        std::string value = arg.get<std::string>();
        if (value.starts_with(kRootMark)) value = root + value.substr(kRootMark.size());
        key.second.push_back(std::move(value));
      }
      Answer answer;
      answer.exitCode = entry.value("exit", 0);
      if (entry.contains("stdout"))
        answer.stdoutFile = folder + "/" + entry["stdout"].get<std::string>();
      if (entry.contains("stderr"))
        answer.stderrFile = folder + "/" + entry["stderr"].get<std::string>();
      const auto status = statusOf(entry.value("status", answer.exitCode == 0 ? "ok" : "error"));
      if (!status) return R::failure("unknown status in " + entry.dump());
      answer.status = *status;
      answers[std::move(key)] = std::move(answer);
    } catch (const nlohmann::json::exception& e) {
      return R::failure(std::string("malformed command entry: ") + e.what());
    }
  }
  return std::unique_ptr<FixtureRunner>(new FixtureRunner(folder, home, std::move(answers)));
}

bool FixtureRunner::insideFixture(const std::vector<std::string>& args) const {
  const std::string prefix = m_folder + "/";
  for (const std::string& arg : args) {
    if (!arg.starts_with('/') || arg == "/dev/null") continue;
    if (!arg.starts_with(prefix) || arg.find("/../") != std::string::npos) return false;
  }
  return true;
}

RunResult FixtureRunner::run(const Deadline& deadline, Clock::duration limit,
                             const std::string& program,
                             const std::vector<std::string>& args) const {
  if (deadline.passed()) return RunResult{{}, {}, -1, Status::timeout};
  const auto found = m_answers.find({program, args});
  if (found == m_answers.end()) {
    if (program == kSqlite && insideFixture(args)) {
      return m_sqlite.run(deadline, limit, program, args);
    }
    std::lock_guard lock(m_mutex);
    m_unanswered.push_back(joined(program, args));
    return RunResult{{}, {}, -1, Status::missing};
  }
  const Answer& answer = found->second;
  RunResult result;
  result.exitCode = answer.exitCode;
  result.status = answer.status;
  if (answer.status != Status::ok) return result;
  for (auto [file, target] :
       {std::pair{&answer.stdoutFile, &result.out}, std::pair{&answer.stderrFile, &result.err}}) {
    if (file->empty()) continue;
    auto bytes = slurp(*file);
    if (!bytes) return RunResult{{}, {}, -1, Status::error};
    if (bytes->size() > kOutputCap) return RunResult{{}, {}, -1, Status::limit};
    *target = std::move(*bytes);
  }
  return result;
}

std::vector<std::string> FixtureRunner::unanswered() const {
  std::lock_guard lock(m_mutex);
  return m_unanswered;
}

}  // namespace zorvan::worker
