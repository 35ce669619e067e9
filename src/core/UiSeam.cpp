#include "core/UiSeam.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

namespace {
UiSeam* installedSeam = nullptr;

QWidget* dialogParent()
{
    QWidget* w = QApplication::activeWindow();
    return w ? w : QApplication::activeModalWidget();
}

// A message or question box over the active window showing the text as it stands.
void showPlainText(QMessageBox& box, const QString& text)
{
    // The stored texts use "\r" as their line break.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setTextFormat(Qt::PlainText); // the text may carry names typed by the user
    box.setText(shown);
}
} // namespace

UiSeam& Ui()
{
    static QtUiSeam desktop;
    return installedSeam ? *installedSeam : desktop;
}

void SetUi(UiSeam* seam)
{
    installedSeam = seam;
}

void UiSeam::showErrorReport(const QString& operation, const QString& errorClass, const QString& reason)
{
    showMessage(BoxKind::Plain, QCoreApplication::applicationName(),
                QStringLiteral("函数名：") + operation + QStringLiteral("\r异常类名：") + errorClass +
                    QStringLiteral("\r异常信息：") + reason);
}

void QtUiSeam::showMessage(BoxKind kind, const QString& caption, const QString& text)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case BoxKind::Done:
    case BoxKind::Hint:
        icon = QMessageBox::Information;
        break;
    case BoxKind::Error:
        icon = QMessageBox::Critical;
        break;
    case BoxKind::Plain:
        break;
    }
    QMessageBox box(icon, caption, QString(), QMessageBox::NoButton, dialogParent());
    showPlainText(box, text);
    box.setDefaultButton(box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole));
    box.exec();
}

bool QtUiSeam::askYesNo(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, QString(), QMessageBox::NoButton, dialogParent());
    showPlainText(box, text);
    QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

UiSeam::Answer QtUiSeam::askYesNoCancel(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, QString(), QMessageBox::NoButton, dialogParent());
    showPlainText(box, text);
    QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::Cancel;
}

QString QtUiSeam::chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString QtUiSeam::chooseSaveFile(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QString QtUiSeam::chooseFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

void QtUiSeam::openFolder(const QString& folder, std::function<void()> failed)
{
    const auto fail = [failed] {
        if (failed)
            failed();
    };
    // xdg-open says whether anything could open the folder: it ends with an
    // error when no file browser is set up, where merely starting it would
    // look like success. It usually hands the folder over and ends at once,
    // but may try one program after another first; nobody waits for it.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            fail();
        return;
    }
    auto* process = new QProcess();
    // Its complaints are English; the caller says what went wrong.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, fail](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             fail();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, fail](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             fail();
                             process->deleteLater();
                         }
                     });
    process->start(opener, {folder});
}

bool QtUiSeam::startCalculator()
{
    static const char* const calculators[] = {"gnome-calculator", "kcalc", "galculator", "mate-calc",
                                              "xcalc"};
    for (const char* name : calculators) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty())
            return QProcess::startDetached(program, {});
    }
    return false;
}

int QtUiSeam::execDialog(QDialog* dialog)
{
    return dialog->exec();
}

bool QtUiSeam::choosePrinter(QWidget* parent, QPrinter* printer)
{
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}
