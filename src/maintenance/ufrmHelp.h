#pragma once

#include "core/SecondaryForm.h"

class QLabel;

// "使用说明": the rules of the two user levels. A click anywhere or Esc closes it.
class TfrmHelp : public TSecondaryForm
{
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget* parent = nullptr);

    static inline const QString Caption = QStringLiteral("使用说明");
    static inline const QString MenuCaption = QStringLiteral("帮助");
    static inline const QString UsageText = QStringLiteral("1、普通用户\r\n"
                                                           "     只能添加收据，不能修改和删除\r\n"
                                                           "\r\n"
                                                           "2、管理员用户\r\n"
                                                           "   （1）拥有管理用户帐号的权限\r\n"
                                                           "   （2）可以进行还原数据库操作  \r\n"
                                                           "   （3）可以添加、修改、删除收据");

    QLabel* lblHelp = nullptr;

    void FormClick();

protected:
    void FormShow() override;
    void mousePressEvent(QMouseEvent* event) override;
};
