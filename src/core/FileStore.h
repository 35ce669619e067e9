#pragma once

#include "core/StoreBackend.h"

// The embedded store: the SQLite file Data/Data.mdb beside the program.
namespace FileStore {

std::shared_ptr<const StoreBackend> Make();

// Why receipts cannot be stored in the store file although it can be read:
// the file or its folder (where SQLite writes its journal beside it) is not
// writable by this account, or lies on a read-only disk. Empty when both are.
QString WriteProblem();

} // namespace FileStore
