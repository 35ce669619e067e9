/*
 * Declares the paying-party editor: the phone and address boxes it adds to the base form, the
 * handlers its constructor wires, and the m_ fields holding the last checked or clicked values.
 */
#pragma once

#include "core/ufrmBaseForm.h"

class QLabel;

// The paying parties (交款单位) with their phone and address.
class TfrmPayUnit : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmPayUnit(QWidget* parent = nullptr);

    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QLineEdit* edtPhone = nullptr;
    QLineEdit* edtAddress = nullptr;

    QString SelectedId() const { return m_selectedId; }

    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void btnCleanClick();
    void sgListClick();

protected:
    void FormShow() override;
    void InitGrid();
    void LoadPayUnitList();
    bool CheckInput();
    bool UpdatePayUnit();
    void ClearInput();

private:
    // Text of the hidden ID column of the last clicked row; only sgListClick sets it.
    QString m_selectedId;
    QString m_name;
    QString m_phone;
    QString m_address;
};
