#pragma once

#include "maintenance/StoreFile.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

// A small window that shows long work on the store, stage by stage (copying,
// then checking), so that the program does not look frozen. It has no cancel button: the work is short enough
// to wait for and must not be left half done. Without `visible` it shows nothing at all (short work on a
// small store).
class TProgressWindow
{
public:
    TProgressWindow(QWidget* owner, const QString& title, const QString& copyingText, bool visible);
    ~TProgressWindow();
    TProgressWindow(const TProgressWindow&) = delete;
    TProgressWindow& operator=(const TProgressWindow&) = delete;

    // The callback to hand to the work.
    StoreFile::Progress Callback();

    static inline const QString CheckingText = QStringLiteral("正在检查数据的完整性，请稍候……");

    // Whether the work on this file is long enough to show: from 32 MiB on.
    static bool WorthShowing(const QString& file);

private:
    void Report(StoreFile::Stage stage, qint64 done, qint64 total);

    QPointer<QProgressDialog> m_dialog;
    StoreFile::Stage m_stage = StoreFile::Stage::Copying;
    QString m_copyingText;
    QElapsedTimer m_sinceRepaint;
};
