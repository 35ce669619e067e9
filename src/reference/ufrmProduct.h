#pragma once

#include "core/ufrmBaseForm.h"

class QComboBox;
class QToolButton;

// The products (产品信息): code, name, unit, price and remark. The unit and
// remark boxes offer the entries of the unit and remark lists but take any text.
class TfrmProduct : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmProduct(QWidget* parent = nullptr);

    QLabel* lblCode = nullptr;
    QLineEdit* edtCode = nullptr;
    QLabel* lblPrice = nullptr;
    QLineEdit* edtPrice = nullptr;
    QLabel* lblUnit = nullptr;
    QComboBox* cbUnit = nullptr;
    QLabel* lbl1 = nullptr;
    QComboBox* cbRemark = nullptr;
    QToolButton* imgRefreshProUnit = nullptr;
    QToolButton* imgRefreshRemark = nullptr;

    static inline const QString PriceTooLargeMessage =
        QStringLiteral("提示: 单价超出范围：必须小于 1000000000000（一万亿）元！");

    QString SelectedId() const { return m_selectedId; }

    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void btnCleanClick();
    void sgListClick();
    void imgRefreshProUnitClick();
    void imgRefreshRemarkClick();
    Qt::Alignment sgListGetAlignment(int row, int column) const;

protected:
    void FormShow() override;
    void InitGrid();
    bool CheckInput();
    void ClearInput();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_selectedId;
    QString m_code;
    QString m_name;
    QString m_unit;
    QString m_price;
    QString m_remark;
};
