#pragma once

#include "reference/ufrmNameList.h"

// The units offered for products and receipt lines.
class TfrmProductUnit : public TfrmNameList
{
    Q_OBJECT
public:
    explicit TfrmProductUnit(QWidget* parent = nullptr);

    static const NameListKind ListKind;
};
