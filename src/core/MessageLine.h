#pragma once

#include <QTimer>

#include <functional>

// The one-second timer of a window's message line. Its tag counts the ticks
// left until the resting text returns; an action sets it back to 5.
class TagTimer : public QTimer
{
    Q_OBJECT
public:
    explicit TagTimer(QObject* parent = nullptr);

    static constexpr int Countdown = 5;
    int tag = Countdown;

    // One tick: counts down and, at 0, restores the resting text and starts over.
    void Tick(const std::function<void()>& restoreRestingText);
};
