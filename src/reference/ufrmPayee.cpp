/*
 * Payee name-list editor over tb_Payee, with lockAfterChange set.
 */
#include "reference/ufrmPayee.h"

const NameListKind TfrmPayee::ListKind{QStringLiteral("收款人"), QStringLiteral("tb_Payee"),
                                       QStringLiteral("收款人"), true};

TfrmPayee::TfrmPayee(QWidget* parent) : TfrmNameList(ListKind, parent) {}
