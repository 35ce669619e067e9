#include "maintenance/ProgressWindow.h"

#include <QCoreApplication>
#include <QProgressDialog>

TProgressWindow::TProgressWindow(QWidget* owner, const QString& title, const QString& text, bool visible)
{
    m_sinceRepaint.start();
    if (!visible)
        return;
    m_dialog = new QProgressDialog(text, QString(), 0, 100, owner,
                                   Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_dialog->setWindowTitle(title);
    m_dialog->setCancelButton(nullptr);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumWidth(360);
    m_dialog->setValue(0);
    m_dialog->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TProgressWindow::~TProgressWindow()
{
    delete m_dialog.data();
}

StoreFile::Progress TProgressWindow::Callback()
{
    return [this](qint64 done, qint64 total) { Report(done, total); };
}

void TProgressWindow::Report(qint64 done, qint64 total)
{
    if (!m_dialog || m_sinceRepaint.elapsed() < 30)
        return;
    m_sinceRepaint.restart();
    if (total > 0) {
        m_dialog->setMaximum(100);
        m_dialog->setValue(int(done * 100 / total));
    } else if (m_dialog->maximum() != 0) {
        m_dialog->setLabelText(CheckingText);
        m_dialog->setRange(0, 0); // busy, amount unknown
    }
    // Paint the window (and the others) without taking clicks or keys meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
