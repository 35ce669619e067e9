#pragma once

#include "core/UiSeam.h"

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
