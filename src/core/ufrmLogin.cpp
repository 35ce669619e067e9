#include "core/ufrmLogin.h"

#include "core/ADOHelper.h"
#include "core/GlobalHelper.h"
#include "core/GridLook.h"
#include "core/Icons.h"
#include "core/NameBoxes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

TfrmLogin* frmLogin = nullptr;

bool RunLogin()
{
    if (!frmLogin)
        return false;
    frmLogin->showFullScreen();
    const bool ok = frmLogin->exec() == QDialog::Accepted;
    delete frmLogin;
    frmLogin = nullptr;
    return ok;
}

// --- TPictureButton -------------------------------------------------------

TPictureButton::TPictureButton(const QIcon& icon, const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent), m_look(look)
{
    setIcon(icon);
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(GridLook::UiFont(16, true));
    setIconSize(QSize(20, 20));
}

void TPictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = m_look == Look::Primary ? m_accent : QColor(0xf1, 0xf5, 0xf8);
    if (m_hover)
        fill = m_look == Look::Primary ? fill.lighter(115) : QColor(0xe2, 0xea, 0xf1);
    if (isDown())
        fill = fill.darker(110);
    p.setPen(m_look == Look::Primary ? Qt::NoPen : QPen(QColor(0xbc, 0xcc, 0xdc), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);

    const QColor ink = m_look == Look::Primary ? Qt::white : QColor(0x33, 0x4e, 0x68);
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const int total = iconSize().width() + 8 + textWidth;
    int x = (width() - total) / 2;
    const QIcon tinted = icon();
    QPixmap pm = tinted.pixmap(iconSize());
    {
        QPainter tint(&pm);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pm.rect(), ink);
    }
    p.drawPixmap(x, (height() - iconSize().height()) / 2, pm);
    x += iconSize().width() + 8;
    p.setPen(ink);
    p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void TPictureButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TPictureButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// --- TLoginPanel ------------------------------------------------------------

void TLoginPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
    // Soft shadow, then the card and its coloured head band.
    for (int i = 6; i > 0; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 8));
        p.drawRoundedRect(r.adjusted(-i + 2, -i + 4, i - 2, i), 14 + i, 14 + i);
    }
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 14, 14);
    QPainterPath band;
    band.setFillRule(Qt::WindingFill);
    band.addRoundedRect(QRectF(r.left(), r.top(), r.width(), 96), 14, 14);
    band.addRect(QRectF(r.left(), r.top() + 60, r.width(), 36));
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, m_bandStart);
    g.setColorAt(1, m_bandEnd);
    p.setBrush(g);
    p.drawPath(band.simplified());

    // A stamp-like seal beside the title.
    const QPointF c(r.left() + 52, r.top() + 48);
    p.setPen(QPen(QColor(255, 255, 255, 210), 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 24, 24);
    p.setFont(GridLook::UiFont(22, true));
    p.drawText(QRectF(c.x() - 24, c.y() - 24, 48, 48), Qt::AlignCenter, QStringLiteral("票"));

    p.setPen(Qt::white);
    p.setFont(GridLook::UiFont(26, true));
    p.drawText(QRectF(r.left() + 92, r.top() + 16, r.width() - 100, 38), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("青川开票宝"));
    p.setPen(QColor(255, 255, 255, 200));
    p.setFont(GridLook::UiFont(14));
    p.drawText(QRectF(r.left() + 93, r.top() + 54, r.width() - 100, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("收款收据开具与管理"));
}

// --- TfrmLogin --------------------------------------------------------------

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFont(GridLook::UiFont(16));

    spnlLoginUI = new TLoginPanel(this);
    spnlLoginUI->setFixedSize(480, 372);
    auto* layout = new QVBoxLayout(spnlLoginUI);
    layout->setContentsMargins(44, 122, 44, 26);
    layout->setSpacing(14);

    auto* fields = new QGridLayout();
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(14);
    auto* lblUser = new QLabel(QStringLiteral("用户名:"), spnlLoginUI);
    auto* lblPwd = new QLabel(QStringLiteral("密   码:"), spnlLoginUI);
    cbUserName = new QComboBox(spnlLoginUI);
    cbUserName->setEditable(true);
    cbUserName->setInsertPolicy(QComboBox::NoInsert);
    NameBoxes::KeepWidth(cbUserName);
    edtPWD = new QLineEdit(spnlLoginUI);
    edtPWD->setEchoMode(QLineEdit::Password);
    edtPWD->setPlaceholderText(QStringLiteral("初始密码为空"));
    edtPWD->setToolTip(QStringLiteral("初始密码为空"));
    for (QWidget* w : {static_cast<QWidget*>(cbUserName), static_cast<QWidget*>(edtPWD)})
        w->setMinimumHeight(36);
    fields->addWidget(lblUser, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    fields->addWidget(cbUserName, 0, 1);
    fields->addWidget(lblPwd, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    fields->addWidget(edtPWD, 1, 1);
    layout->addLayout(fields);

    lblAdminHint = new QLabel(QStringLiteral("最高管理员: admin   默认无密码"), spnlLoginUI);
    lblAdminHint->setStyleSheet(QStringLiteral("QLabel { color: #829ab1; font-size: 13px; }"));
    lblAdminHint->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblAdminHint);
    layout->addStretch();

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(16);
    imgLogin = new TPictureButton(Icons::Make(Icons::Kind::Login), QStringLiteral("登录"),
                                  TPictureButton::Look::Primary, spnlLoginUI);
    imgLogin->setToolTip(QStringLiteral("登录"));
    imgExit = new TPictureButton(Icons::Make(Icons::Kind::Close), QStringLiteral("关闭"),
                                 TPictureButton::Look::Secondary, spnlLoginUI);
    imgExit->setToolTip(QStringLiteral("关闭"));
    buttons->addStretch();
    buttons->addWidget(imgLogin);
    buttons->addWidget(imgExit);
    buttons->addStretch();
    layout->addLayout(buttons);

    spnlLoginUI->setStyleSheet(QStringLiteral(
        "QLabel { color: #334e68; }"
        "QLineEdit, QComboBox { border: 1px solid #bcccdc; border-radius: 6px; padding: 2px 10px;"
        "  background: #fbfdff; color: #102a43; }"
        "QLineEdit:focus, QComboBox:focus { border: 2px solid #1f7a8c; }"
        "QComboBox::drop-down { width: 28px; border: 0; }"));

    actLogin = new QAction(QStringLiteral("登录"), this);
    connect(actLogin, &QAction::triggered, this, &TfrmLogin::actLoginExecute);
    connect(imgExit, &QAbstractButton::clicked, this, &TfrmLogin::imgExitClick);

    qApp->installEventFilter(this);
    FormCreate();
}

TfrmLogin::~TfrmLogin()
{
    qApp->removeEventFilter(this);
}

void TfrmLogin::FormCreate()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    centrePanel();
}

void TfrmLogin::centrePanel()
{
    spnlLoginUI->move((width() - spnlLoginUI->width()) / 2, (height() - spnlLoginUI->height()) / 2);
}

void TfrmLogin::FormShow()
{
    if (!m_loginAttached) {
        connect(imgLogin, &QAbstractButton::clicked, actLogin, &QAction::trigger);
        m_loginAttached = true;
    }
    GlobalHelper::BindValidUserNames(cbUserName);
    edtPWD->setFocus();
}

void TfrmLogin::actLoginExecute()
{
    GlobalHelper::LoginUser user;
    if (!GlobalHelper::CheckLogin(cbUserName->currentText(), edtPWD->text(), &user)) {
        ADOHelper::ShowHintBox(LoginFailedMessage);
        edtPWD->clear();
        edtPWD->setFocus();
        return;
    }
    GlobalHelper::CurrentUserName = user.userName;
    GlobalHelper::CurrentRealName = user.realName;
    GlobalHelper::CurrentPower = user.power;
    accept();
}

void TfrmLogin::imgExitClick()
{
    reject();
}

bool TfrmLogin::FormKeyPress(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        actLogin->trigger();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event)
{
    // Keys are previewed here before any control of the window sees them; an
    // open drop-down list keeps its own Enter and Escape.
    if (event->type() == QEvent::KeyPress && isVisible() && !QApplication::activePopupWidget()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            return FormKeyPress(static_cast<QKeyEvent*>(event));
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmLogin::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    centrePanel();
}

void TfrmLogin::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, width(), height());
    sky.setColorAt(0, m_skyTop);
    sky.setColorAt(1, m_skyBottom);
    p.fillRect(rect(), sky);

    // Layered hills in the manner of a landscape painting: 青川, green rivers and hills.
    const qreal w = width();
    const qreal h = height();
    const QColor layers[] = {QColor(255, 255, 255, 18), QColor(255, 255, 255, 26), QColor(0, 0, 0, 30)};
    for (int i = 0; i < 3; ++i) {
        QPainterPath hill;
        const qreal base = h * (0.62 + 0.1 * i);
        hill.moveTo(0, base);
        for (int k = 0; k <= 8; ++k) {
            const qreal x = w * k / 8.0;
            const qreal y = base - h * 0.06 * ((k + i) % 3 == 0 ? 1.6 : ((k + i) % 2 ? 0.7 : 1.1));
            hill.quadTo(x - w / 16.0, y, x, base - h * 0.02 * i);
        }
        hill.lineTo(w, h);
        hill.lineTo(0, h);
        hill.closeSubpath();
        p.fillPath(hill, layers[i]);
    }
    // A river line across the foot of the window.
    QPen river(QColor(255, 255, 255, 40), 3);
    p.setPen(river);
    QPainterPath line;
    line.moveTo(0, h * 0.9);
    line.cubicTo(w * 0.3, h * 0.84, w * 0.6, h * 0.97, w, h * 0.88);
    p.drawPath(line);

    p.setPen(QColor(255, 255, 255, 150));
    p.setFont(GridLook::UiFont(13));
    p.drawText(QRectF(0, h - 40, w, 30), Qt::AlignCenter,
               QStringLiteral("青川开票宝  ·  按 Enter 登录，按 Esc 退出"));
}
