#include "core/MessageLine.h"

TagTimer::TagTimer(QObject* parent) : QTimer(parent)
{
    setInterval(1000);
}

void TagTimer::Tick(const std::function<void()>& restoreRestingText)
{
    --tag;
    if (tag <= 0) {
        restoreRestingText();
        tag = Countdown;
    }
}
