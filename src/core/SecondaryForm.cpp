#include "core/SecondaryForm.h"

#include "core/GridLook.h"

#include <QKeyEvent>

TSecondaryForm::TSecondaryForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setModal(false);
    setFont(GridLook::UiFont(16));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setStyleSheet(GridLook::DialogStyleSheet());
}

bool TSecondaryForm::FormKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    close();
    return true;
}

void TSecondaryForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (parentWidget()) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.center() - rect().center());
    }
    FormShow();
}

void TSecondaryForm::keyPressEvent(QKeyEvent* event)
{
    if (!FormKeyDown(event))
        QDialog::keyPressEvent(event);
}
