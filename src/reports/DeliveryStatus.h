#pragma once

class QString;
class QTextStream;

namespace zelvan::db {
class DeliveryLedger;
}

// `ZelvanVODO --status`: the deliveries that need a person (failed and waiting for their next attempt,
// unknown, still under way) and the latest ones, one line each.
namespace zelvan::reports::DeliveryStatus {
// The number of latest deliveries listed.
constexpr int kLatest = 20;
// True when no delivery is failed or unknown. A database without the ledger counts as not known.
bool print(db::DeliveryLedger& ledger, QTextStream& out);
// A state of the ledger in the words a person reads ("mislukt").
QString stateName(const QString& state);
} // namespace zelvan::reports::DeliveryStatus
