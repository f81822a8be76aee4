// The JSON parser's events, for the readers that take a document straight into a structure of
// their own (no nlohmann tree): a container opening or closing reaches open() or close(), and
// binary values (which the text parser never produces) and syntax errors end the reading.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace zorvan::worker {

class JsonEvents : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool binary(binary_t&) override { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 protected:
  // False stops the reading.
  virtual bool open(bool object) = 0;
  virtual bool close() = 0;
};

}  // namespace zorvan::worker
