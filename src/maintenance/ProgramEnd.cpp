#include "maintenance/ProgramEnd.h"

#include <QCoreApplication>

namespace ProgramEnd {

namespace {
bool ending = false;

std::function<void()>& handler()
{
    static std::function<void()> end;
    return end;
}
} // namespace

void EndNow()
{
    ending = true;
    if (handler())
        handler()();
    else
        QCoreApplication::exit(0); // leaves the loop without closing the windows
}

bool IsEnding()
{
    return ending;
}

void SetHandler(std::function<void()> end)
{
    handler() = std::move(end);
    ending = false;
}

} // namespace ProgramEnd
