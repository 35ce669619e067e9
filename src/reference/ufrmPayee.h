#pragma once

#include "reference/ufrmNameList.h"

// The payees offered on receipts.
class TfrmPayee : public TfrmNameList
{
    Q_OBJECT
public:
    explicit TfrmPayee(QWidget* parent = nullptr);

    static const NameListKind ListKind;
};
