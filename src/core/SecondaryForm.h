#pragma once

#include <QDialog>

// What every window opened from the main window shares: it is modeless,
// opens centred on the window that owns it, closes with Escape (keys are seen
// here before the controls pass them on), and runs FormShow each time it is
// shown so that it can reload what it lists.
class TSecondaryForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSecondaryForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

protected:
    // Runs each time the window is shown.
    virtual void FormShow() {}
    // Escape closes the window; true when the key was taken.
    virtual bool FormKeyDown(QKeyEvent* event);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
