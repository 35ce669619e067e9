#pragma once

#include <QString>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;

// Every modal dialog and every outside program goes through this one seam.
// The program installs QtUiSeam; tests install a fake that records what would
// have been shown and answers as told, so no test ever waits on a dialog.
class UiSeam
{
public:
    enum class BoxKind
    {
        Done,  // "完成", information icon
        Hint,  // "提示", information icon
        Error, // "错误", error icon
        Plain, // the data layer's error report: application title, no icon
    };

    enum class Answer
    {
        Yes,
        No,
        Cancel,
    };

    virtual ~UiSeam() = default;

    virtual void showMessage(BoxKind kind, const QString& caption, const QString& text) = 0;
    // The data layer's error report: the operation that failed, the error's
    // class and the reason (Chinese first). A window shows all three in one
    // Plain box; a terminal command, whose user cannot act on the first two,
    // may say only the reason.
    virtual void showErrorReport(const QString& operation, const QString& errorClass, const QString& reason);
    virtual bool askYesNo(const QString& caption, const QString& text) = 0;
    // 是 / 否 / 取消; Esc and closing the box answer Cancel.
    virtual Answer askYesNoCancel(const QString& caption, const QString& text) = 0;

    // Empty text when the user cancels.
    virtual QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter) = 0;
    virtual QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter) = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder) = 0;

    // Opens the folder in the desktop's file browser. Where nothing can open
    // it, `failed` is called: at once, or when the desktop's opener has
    // given up (trying what the desktop offers may take a few seconds, which
    // the program does not wait for).
    virtual void openFolder(const QString& folder, std::function<void()> failed) = 0;
    // False when no calculator is installed.
    virtual bool startCalculator() = 0;

    // Runs one of the program's own modal windows (print preview, report
    // designer) and returns its QDialog result.
    virtual int execDialog(QDialog* dialog) = 0;
    // The system's printer dialog over printer; false when the user cancels.
    virtual bool choosePrinter(QWidget* parent, QPrinter* printer) = 0;
};

// The desktop implementation.
class QtUiSeam : public UiSeam
{
public:
    void showMessage(BoxKind kind, const QString& caption, const QString& text) override;
    bool askYesNo(const QString& caption, const QString& text) override;
    Answer askYesNoCancel(const QString& caption, const QString& text) override;
    QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) override;
    QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) override;
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder) override;
    void openFolder(const QString& folder, std::function<void()> failed) override;
    bool startCalculator() override;
    int execDialog(QDialog* dialog) override;
    bool choosePrinter(QWidget* parent, QPrinter* printer) override;
};

// The seam in use; QtUiSeam until another is installed. The caller keeps
// ownership of what it installs; nullptr returns to QtUiSeam.
UiSeam& Ui();
void SetUi(UiSeam* seam);
