#pragma once

#include "statistics/StatProgress.h"

#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class QThread;
class QWidget;

// Everything one piece of work may touch while it runs off the window's thread.
class StatJob : public StatProgress
{
public:
    // The store connection of the work's thread; a cancel interrupts its statement.
    QSqlDatabase connection();
    // Asks the work to stop and interrupts a statement in progress.
    void cancel();

private:
    friend class StatRunner;
    QMutex m_mutex;
    std::function<void()> m_interrupt; // stops the connection's statement while the work runs
};

// Runs the statistics work of a window on a thread of its own, with a store
// connection of its own for the time of each piece of work, while the window
// stays responsive. A progress
// dialog with a cancel button appears over the window when the work takes
// longer than a moment. One piece of work at a time.
class StatRunner : public QObject
{
    Q_OBJECT
public:
    enum class Outcome
    {
        Done,
        Cancelled,
    };

    explicit StatRunner(QObject* parent = nullptr);
    ~StatRunner() override;

    // Runs work and returns when it has ended. The window's events are
    // handled meanwhile (the caller must not be re-entered: see busy()).
    Outcome run(QWidget* window, const QString& label, const std::function<void(StatJob&)>& work);
    bool busy() const { return m_busy; }

    // Milliseconds before the progress dialog appears.
    static constexpr int DialogDelayMs = 400;

signals:
    // The progress dialog has just been shown (tests press its cancel button).
    void progressShown(QWidget* dialog);

private:
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr; // lives on m_thread
    bool m_busy = false;
};
