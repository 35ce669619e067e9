#pragma once

#include "core/ufrmBaseForm.h"

// What sets one name-list editor apart from the others.
struct NameListKind
{
    QString caption; // window caption, also the menu caption that opens it
    QString table;
    QString header; // caption of the name column
    // 修改/删除 are switched off after a successful change or delete until
    // the next row click; otherwise they stay bound to the clicked row.
    bool lockAfterChange;
};

// The editor of one plain name list: the stored names newest first, one
// entry box and 增加/修改/删除/清空.
class TfrmNameList : public TfrmBaseForm
{
    Q_OBJECT
public:
    TfrmNameList(const NameListKind& kind, QWidget* parent = nullptr);

    const NameListKind& Kind() const { return m_kind; }
    QString SelectedId() const { return m_selectedId; }

    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void btnCleanClick();
    void sgListClick();

protected:
    void FormShow() override;
    void InitGrid();
    bool CheckInput();
    void ClearInput();

private:
    NameListKind m_kind;
    QString m_selectedId;
    QString m_name;
};
