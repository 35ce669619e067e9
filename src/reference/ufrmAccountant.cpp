#include "reference/ufrmAccountant.h"

const NameListKind TfrmAccountant::ListKind{QStringLiteral("会计"), QStringLiteral("tb_Accountant"),
                                            QStringLiteral("会计"), false};

TfrmAccountant::TfrmAccountant(QWidget* parent) : TfrmNameList(ListKind, parent) {}
