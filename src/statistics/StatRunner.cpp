#include "statistics/StatRunner.h"

#include "core/ADOHelper.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>


namespace {

// The worker thread drops its store connection before it ends.
class WorkerThread : public QThread
{
protected:
    void run() override
    {
        exec();
        ADOHelper::CloseConnections();
    }
};

// Keeps the user's clicks and keys away from the waiting window (the progress
// dialog is a window of its own); painting and resizing go on.
class InputBlocker : public QObject
{
public:
    explicit InputBlocker(QWidget* window) : m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::Close: {
            auto* widget = qobject_cast<QWidget*>(watched);
            return m_window && widget && widget->window() == m_window;
        }
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
};

struct Shared
{
    std::atomic<bool> finished{false};
};

} // namespace

QSqlDatabase StatJob::connection()
{
    QSqlDatabase db = ADOHelper::Connection();
    std::function<void()> interrupt = ADOHelper::Store()->interrupter(db);
    QMutexLocker lock(&m_mutex);
    m_interrupt = std::move(interrupt);
    return db;
}

void StatJob::cancel()
{
    cancelled.store(true);
    QMutexLocker lock(&m_mutex);
    if (m_interrupt)
        m_interrupt();
}

StatRunner::StatRunner(QObject* parent) : QObject(parent)
{
    m_thread = new WorkerThread;
    m_thread->setObjectName(QStringLiteral("kpb-statistics"));
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread->start();
}

StatRunner::~StatRunner()
{
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

StatRunner::Outcome StatRunner::run(QWidget* window, const QString& label,
                                    const std::function<void(StatJob&)>& work)
{
    m_busy = true;
    auto job = std::make_shared<StatJob>();
    auto shared = std::make_shared<Shared>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);

    QMetaObject::invokeMethod(
        m_context,
        [job, shared, &work, this, waiting] {
            work(*job);
            {
                QMutexLocker lock(&job->m_mutex);
                job->m_interrupt = nullptr;
            }
            // No connection stays open between two pieces of work, so that a
            // restore of the store never finds one left on this thread.
            ADOHelper::CloseConnections();
            shared->finished.store(true);
            QMetaObject::invokeMethod(
                this,
                [waiting] {
                    if (waiting)
                        waiting->quit();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);

    QProgressDialog dialog(label, QStringLiteral("取消"), 0, 0, window);
    dialog.setWindowTitle(QStringLiteral("请稍候"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setMinimumWidth(360);
    dialog.reset(); // stays hidden until the timer below shows it
    dialog.hide();
    connect(&dialog, &QProgressDialog::canceled, &dialog, [job, &dialog] {
        job->cancel();
        dialog.setLabelText(QStringLiteral("正在取消…"));
        dialog.setCancelButtonText(QString());
    });

    InputBlocker blocker(window ? window->window() : nullptr);
    qApp->installEventFilter(&blocker);

    QTimer tick;
    tick.setInterval(100);
    int elapsed = 0;
    connect(&tick, &QTimer::timeout, &dialog, [&] {
        elapsed += tick.interval();
        if (elapsed < DialogDelayMs || shared->finished.load())
            return;
        const long long total = job->total.load();
        const long long done = job->done.load();
        if (total > 0) {
            dialog.setMaximum(1000);
            dialog.setValue(static_cast<int>(std::min<long long>(1000, done * 1000 / total)));
        } else {
            dialog.setMaximum(0);
        }
        if (!dialog.isVisible() && !job->cancelled.load()) {
            dialog.show();
            emit progressShown(&dialog);
        }
    });
    tick.start();
    if (!shared->finished.load())
        loop.exec();

    // The loop also ends when the application quits; the work is then stopped
    // and waited for, as it uses what this call holds.
    if (!shared->finished.load()) {
        job->cancel();
        while (!shared->finished.load())
            QThread::msleep(5);
    }
    tick.stop();
    dialog.hide();
    qApp->removeEventFilter(&blocker);
    m_busy = false;
    return job->cancelled.load() ? Outcome::Cancelled : Outcome::Done;
}
