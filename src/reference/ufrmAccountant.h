#pragma once

#include "reference/ufrmNameList.h"

// The accountants offered on receipts.
class TfrmAccountant : public TfrmNameList
{
    Q_OBJECT
public:
    explicit TfrmAccountant(QWidget* parent = nullptr);

    static const NameListKind ListKind;
};
