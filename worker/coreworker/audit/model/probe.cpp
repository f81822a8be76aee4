#include "worker/coreworker/audit/model/probe.h"

#include "protocol/Wire.h"
#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {

namespace {

constexpr std::size_t kFirstRoom = 64;

}  // namespace

Finding& Probe::add(const RowFields& fields) {
  std::string identity;
  identity.reserve(source.size() + fields.category.size() + fields.kind.size() + fields.key.size() +
                   3);
  identity.append(source).append(1, '\0').append(fields.category).append(1, '\0');
  identity.append(fields.kind).append(1, '\0').append(fields.key);

  // Most records hold a few rows; one that outgrows the first room gets room for every row a
  // record can keep, so that the rows move once and not at every doubling. (Room for them all
  // from the first row on is a fresh mapping of a megabyte and more, set up and torn down for
  // every record however small.)
  if (rows.size() == rows.capacity()) {
    rows.reserve(rows.capacity() < kFirstRoom ? kFirstRoom : protocol::kMaxRows + 1);
  }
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
