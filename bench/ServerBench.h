#pragma once

#include "BenchSupport.h"

namespace Bench {

// The desk's rows once more on a PostgreSQL server store: a throwaway server
// is started, the database made by the program's own "db init", the
// synthetic file store the program uses now copied in by its own "db copy",
// and the program's layer moved onto the server. The floor runs the same SQL
// texts (the server's, where the stores differ) as prepared statements
// through the client library, in the same process. Adds the rows to `rows`;
// false when the server could not be set up.
bool RunOnServer(const Options& options, qint64 receipts, std::vector<Row>& rows);

} // namespace Bench
