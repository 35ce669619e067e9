#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;

// A round picture button drawn by the program itself.
class TPictureButton : public QAbstractButton
{
    Q_OBJECT
    // Fill of the primary look; a skin may set it.
    Q_PROPERTY(QColor accent MEMBER m_accent)
public:
    enum class Look
    {
        Primary,
        Secondary,
    };
    TPictureButton(const QIcon& icon, const QString& text, Look look, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {132, 42}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Look m_look;
    bool m_hover = false;
    QColor m_accent{0x1f, 0x7a, 0x8c};
};

// The panel of the login window, drawn as a card.
class TLoginPanel : public QWidget
{
    Q_OBJECT
    // The head band's gradient; a skin may set it.
    Q_PROPERTY(QColor bandStart MEMBER m_bandStart)
    Q_PROPERTY(QColor bandEnd MEMBER m_bandEnd)
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_bandStart{0x14, 0x5f, 0x6e};
    QColor m_bandEnd{0x1f, 0x8a, 0x8a};
};

// Full-screen login. Enter logs in from any control, Escape ends the program.
class TfrmLogin : public QDialog
{
    Q_OBJECT
    // The background's sky, top left to bottom right; a skin may set it.
    Q_PROPERTY(QColor skyTop MEMBER m_skyTop)
    Q_PROPERTY(QColor skyBottom MEMBER m_skyBottom)
public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    TLoginPanel* spnlLoginUI = nullptr;
    QComboBox* cbUserName = nullptr;
    QLineEdit* edtPWD = nullptr;
    QLabel* lblAdminHint = nullptr;
    TPictureButton* imgLogin = nullptr;
    TPictureButton* imgExit = nullptr;
    QAction* actLogin = nullptr;

    static inline const QString LoginFailedMessage =
        QStringLiteral("登录失败，可能存在以下原因：\r\r1、用户名或密码错误；\r2、帐号失效。");

    void actLoginExecute();
    void imgExitClick();

protected:
    void FormCreate();
    void FormShow();
    bool FormKeyPress(QKeyEvent* event);
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centrePanel();
    bool m_loginAttached = false;
    QColor m_skyTop{0x0b, 0x3d, 0x4a};
    QColor m_skyBottom{0x2b, 0x8c, 0x87};
};

// The login window of this run; created by main, destroyed by RunLogin.
extern TfrmLogin* frmLogin;

// Shows the login window modally; true when a user logged in. The window is
// destroyed afterwards either way.
bool RunLogin();
