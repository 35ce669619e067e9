#pragma once

#include "core/StoreBackend.h"

// The embedded store: the SQLite file Data/Data.mdb beside the program.
namespace FileStore {

std::shared_ptr<const StoreBackend> Make();

} // namespace FileStore
