#include "core/EnterKeyChain.h"

#include <QKeyEvent>
#include <QWidget>

EnterKeyChain::EnterKeyChain(const QList<QWidget*>& boxes, std::function<void()> pastEnd, QObject* parent)
    : QObject(parent), m_pastEnd(std::move(pastEnd))
{
    for (QWidget* box : boxes) {
        m_boxes << box;
        box->installEventFilter(this);
    }
}

bool EnterKeyChain::IsPlainEnter(const QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool EnterKeyChain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !IsPlainEnter(static_cast<QKeyEvent*>(event)))
        return QObject::eventFilter(watched, event);
    const qsizetype at = m_boxes.indexOf(qobject_cast<QWidget*>(watched));
    if (at < 0)
        return QObject::eventFilter(watched, event);
    for (qsizetype i = at + 1; i < m_boxes.size(); ++i) {
        QWidget* next = m_boxes.at(i);
        if (next && next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
            // As Tab does: a line's text is selected, so typing replaces it.
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (m_pastEnd)
        m_pastEnd();
    return true;
}
