#pragma once

#include "reference/ufrmNameList.h"

// The remark texts offered on receipts and products.
class TfrmRemark : public TfrmNameList
{
    Q_OBJECT
public:
    explicit TfrmRemark(QWidget* parent = nullptr);

    static const NameListKind ListKind;
};
