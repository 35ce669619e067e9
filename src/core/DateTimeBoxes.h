#pragma once

#include <QDateEdit>
#include <QTimeEdit>

// Date and time boxes that take one Tab stop each: Tab leaves the box rather
// than walking through its year, month and day (or hours, minutes, seconds).
// Inside the box the digits typed move on by themselves, and the arrow keys
// move between the parts and change them.
class TDateBox : public QDateEdit
{
    Q_OBJECT
public:
    using QDateEdit::QDateEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

class TTimeBox : public QTimeEdit
{
    Q_OBJECT
public:
    using QTimeEdit::QTimeEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};
