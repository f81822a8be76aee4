#include "status.h"

namespace zorvan::worker {

std::string_view statusWord(Status status) {
  switch (status) {
    case Status::ok:
      return "ok";
    case Status::partial:
      return "partial";
    case Status::format:
      return "format";
    case Status::limit:
      return "limit";
    case Status::timeout:
      return "timeout";
    case Status::missing:
      return "missing";
    case Status::denied:
      return "denied";
    case Status::error:
      return "error";
    case Status::off:
      return "off";
  }
  return "error";
}

}  // namespace zorvan::worker
