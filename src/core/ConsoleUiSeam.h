#pragma once

#include "core/UiSeam.h"

#include <functional>
#include <utility>

// The seam of a run with nobody at the screen (the print command, the
// benchmark): no question is answered yes, nothing is chosen, opened or
// started, and no window of the program's own runs. Where the messages go is
// the subclass's choice.
class ConsoleUiSeam : public UiSeam
{
public:
    // A message of several lines ("\r" or "\n") as one line of a terminal.
    static QString OneLine(const QString& text)
    {
        QString one = text;
        one.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
        return one.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }

    bool askYesNo(const QString&, const QString&) override { return false; }
    Answer askYesNoCancel(const QString&, const QString&) override { return Answer::Cancel; }
    QString chooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString chooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    void openFolder(const QString&, std::function<void()> failed) override
    {
        if (failed)
            failed();
    }
    bool startCalculator() override { return false; }
    int execDialog(QDialog*) override { return 0; }
    bool choosePrinter(QWidget*, QPrinter*) override { return false; }
};

// The seam of a terminal command: a box becomes one line, written where the
// command writes its own (`say`), its caption first.
class CommandLineUi : public ConsoleUiSeam
{
public:
    explicit CommandLineUi(std::function<void(const QString&)> say) : m_say(std::move(say)) {}
    void showMessage(BoxKind, const QString& caption, const QString& text) override
    {
        m_say(caption.isEmpty() ? text : caption + QStringLiteral("：") + text);
    }
    void showErrorReport(const QString&, const QString&, const QString& reason) override
    {
        m_say(QStringLiteral("数据库操作失败：") + reason);
    }

private:
    std::function<void(const QString&)> m_say;
};
