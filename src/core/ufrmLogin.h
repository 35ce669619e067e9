#pragma once

#include <QAbstractButton>
#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;

// A round picture button drawn by the program itself.
class TPictureButton : public QAbstractButton
{
    Q_OBJECT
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
};

// The panel of the login window, drawn as a card.
class TLoginPanel : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Full-screen login. Enter logs in from any control, Escape ends the program.
class TfrmLogin : public QDialog
{
    Q_OBJECT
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
};

// The login window of this run; created by main, destroyed by RunLogin.
extern TfrmLogin* frmLogin;

// Shows the login window modally; true when a user logged in. The window is
// destroyed afterwards either way.
bool RunLogin();
