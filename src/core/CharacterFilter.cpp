#include "core/CharacterFilter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace CharacterFilter {

void Guard(QLineEdit* box, QObject* filter)
{
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setAcceptDrops(false);
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->installEventFilter(filter);
}

bool KeyAccepted(const QKeyEvent* event, const Test& accepts)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
        return true;
    // Keys that carry no character: the window's own keys and moving the caret.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    case Qt::Key_Delete:
        return !(event->modifiers() & Qt::ShiftModifier); // Shift+Delete cuts
    case Qt::Key_Insert:
        return false; // Shift+Insert pastes
    default:
        break;
    }
    // Copy, cut, paste and the other shortcuts come with Ctrl.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty())
        return true; // a modifier key on its own
    return text.size() == 1 && accepts(text.at(0));
}

bool Refused(QEvent* event, const Test& accepts)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return !KeyAccepted(static_cast<QKeyEvent*>(event), accepts);
    case QEvent::InputMethod:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The middle button pastes the X selection.
        return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
    default:
        return false;
    }
}

bool AsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace CharacterFilter
