// Everything a probe may learn about the machine comes through one Host value, so that tests can
// point a probe at a fixture tree and canned tool outputs.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/runner.h"

namespace zorvan::worker {

struct Host {
  std::string root;  // prefix for absolute system paths; "" in production
  std::string home;  // the home folder ($HOME); empty when unset
  // The current user's account name, or "" when it cannot be told. Asked for only by the probe
  // that needs it, since finding it means a look-up in the password database.
  std::function<std::string()> user = [] { return std::string(); };
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
  const CommandRunner* runner = nullptr;

  // Where an absolute system path lives on this host.
  std::string path(std::string_view absolute) const { return root + std::string(absolute); }
};

}  // namespace zorvan::worker
