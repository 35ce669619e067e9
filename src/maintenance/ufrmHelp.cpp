#include "maintenance/ufrmHelp.h"

#include "core/GridLook.h"
#include "core/WindowRegistry.h"
#include "maintenance/MaintenanceWindows.h"

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

TfrmHelp::TfrmHelp(QWidget* parent)
    : TSecondaryForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                 Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(Caption);
    setAttribute(Qt::WA_QuitOnClose, false);
    setCursor(Qt::PointingHandCursor);

    QString text = UsageText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lblHelp = new QLabel(text, this);
    lblHelp->setObjectName(QStringLiteral("lblHelp"));
    lblHelp->setTextFormat(Qt::PlainText);
    lblHelp->setFont(GridLook::UiFont(18));
    lblHelp->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Clicks on the text reach the window, which closes.
    lblHelp->setAttribute(Qt::WA_TransparentForMouseEvents);

    setStyleSheet(styleSheet() + QStringLiteral("QLabel#lblHelp { background: #ffffff; color: #243b53;"
                                                "  border: 1px solid #c9d3dd; border-left: 5px solid #1f8a8a;"
                                                "  border-radius: 6px; padding: 20px 30px 20px 26px; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(lblHelp);

    WindowRegistry::Register(MenuCaption, this);
}

void TfrmHelp::FormShow()
{
    // Sized to the text as the current skin draws it.
    ensurePolished();
    lblHelp->ensurePolished();
    layout()->invalidate();
    setFixedSize(layout()->sizeHint().expandedTo(QSize(380, 260)));
    MaintenanceWindows::CentreOnMainWindow(this);
}

void TfrmHelp::FormClick()
{
    close();
}

void TfrmHelp::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        FormClick();
        event->accept();
        return;
    }
    TSecondaryForm::mousePressEvent(event);
}
