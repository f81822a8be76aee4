// Reading the test fixtures and the published samples. A missing file throws, which fails the
// test that asked for it: a fixture that is not there must never make a test pass by skipping.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace zorvan::worker {

inline std::string readTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing test file " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string fixturePath(const std::string& relative) {
  return std::string(ZORVAN_FIXTURES) + "/" + relative;
}
inline std::string samplePath(const std::string& relative) {
  return std::string(ZORVAN_SAMPLES) + "/" + relative;
}

inline std::string fixture(const std::string& relative) {
  return readTestFile(fixturePath(relative));
}
inline std::string sample(const std::string& relative) {
  return readTestFile(samplePath(relative));
}

}  // namespace zorvan::worker
