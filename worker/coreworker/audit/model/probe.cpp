#include "probe.h"

#include "text.h"

namespace zorvan::worker {

Finding& Probe::add(std::string_view category, std::string_view kind, std::string_view key,
                    std::string_view name, std::string_view state, std::string_view info,
                    std::string_view vendor, int risk) {
  std::string identity;
  identity.reserve(source.size() + category.size() + kind.size() + key.size() + 3);
  identity.append(source).append(1, '\0').append(category).append(1, '\0');
  identity.append(kind).append(1, '\0').append(key);

  Finding row;
  row.id = digest(identity);
  row.category = category;
  row.kind = kind;
  row.name = clean(name);
  row.state = state;
  row.info = clean(info);
  row.vendor = vendor;
  row.risk = risk;
  rows.push_back(std::move(row));
  return rows.back();
}

void Probe::invalid() {
  if (status != Status::ok) return;
  status = Status::format;
  ++errors;
}

}  // namespace zorvan::worker
