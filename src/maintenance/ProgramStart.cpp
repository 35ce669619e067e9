#include "maintenance/ProgramStart.h"

#include "core/ADOHelper.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/DatabaseRestore.h"

namespace ProgramStart {

void BeforeLogin()
{
    DatabaseBackup::RemoveLeftovers(DatabaseBackup::ConfiguredFolder().path);
}

void AfterLogin()
{
    // A login worked on the store in place: whatever a restore put there is usable.
    DatabaseRestore::ForgetReplacedStore();
    const QString failure = DatabaseBackup::TakeCloseFailure();
    if (!failure.isEmpty())
        ADOHelper::ShowHintBox(failure);
}

} // namespace ProgramStart
