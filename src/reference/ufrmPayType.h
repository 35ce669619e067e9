#pragma once

#include "reference/ufrmNameList.h"

// The payment methods offered on receipts.
class TfrmPayType : public TfrmNameList
{
    Q_OBJECT
public:
    explicit TfrmPayType(QWidget* parent = nullptr);

    static const NameListKind ListKind;
};
