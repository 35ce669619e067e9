#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

// Enter in one box of the chain moves the cursor to the next box that can take
// it; Enter in the last box runs `pastEnd`. Only a plain Enter (the main key
// or the keypad's) is taken: Ctrl+Enter and the like stay free for shortcuts.
class EnterKeyChain : public QObject
{
    Q_OBJECT
public:
    EnterKeyChain(const QList<QWidget*>& boxes, std::function<void()> pastEnd, QObject* parent);

    static bool IsPlainEnter(const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPointer<QWidget>> m_boxes;
    std::function<void()> m_pastEnd;
};
