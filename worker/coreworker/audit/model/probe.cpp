#include "worker/coreworker/audit/model/probe.h"

#include "protocol/Wire.h"
#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {

Finding& Probe::add(const RowFields& fields) {
  std::string identity;
  identity.reserve(source.size() + fields.category.size() + fields.kind.size() + fields.key.size() +
                   3);
  identity.append(source).append(1, '\0').append(fields.category).append(1, '\0');
  identity.append(fields.kind).append(1, '\0').append(fields.key);

  // Room for every row a record can keep, taken at once: growing one row at a time would move
  // the rows again at every doubling. Pages not written to are never touched.
  if (rows.capacity() == 0) rows.reserve(protocol::kMaxRows + 1);
  Finding row;
  row.id = digest(identity);
  row.category = fields.category;
  row.kind = fields.kind;
  row.name = clean(fields.name);
  row.state = fields.state;
  row.info = clean(fields.info);
  row.vendor = fields.vendor;
  row.risk = fields.risk;
  rows.push_back(std::move(row));
  return rows.back();
}

void Probe::invalid() {
  if (status != Status::ok) return;
  status = Status::format;
  ++errors;
}

}  // namespace zorvan::worker
