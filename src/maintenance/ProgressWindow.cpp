#include "maintenance/ProgressWindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>

TProgressWindow::TProgressWindow(QWidget* owner, const QString& title, const QString& copyingText,
                                 bool visible)
    : m_copyingText(copyingText)
{
    m_sinceRepaint.start();
    if (!visible)
        return;
    m_dialog = new QProgressDialog(copyingText, QString(), 0, 100, owner,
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
    return [this](StoreFile::Stage stage, qint64 done, qint64 total) { Report(stage, done, total); };
}

void TProgressWindow::Report(StoreFile::Stage stage, qint64 done, qint64 total)
{
    if (!m_dialog)
        return;
    const bool newStage = stage != m_stage;
    if (!newStage && m_sinceRepaint.elapsed() < 30)
        return;
    m_sinceRepaint.restart();
    if (newStage) {
        m_stage = stage;
        m_dialog->setLabelText(stage == StoreFile::Stage::Checking ? CheckingText : m_copyingText);
    }
    m_dialog->setValue(total > 0 ? int(qBound(qint64(0), done * 100 / total, qint64(100))) : 0);
    // Paint the window (and the others) without taking clicks or keys meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TProgressWindow::WorthShowing(const QString& file)
{
    return QFileInfo(file).size() >= (32LL << 20);
}
