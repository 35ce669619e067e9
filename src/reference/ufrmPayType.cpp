/*
 * Payment-method name-list editor over tb_PayType, with lockAfterChange switched off.
 */
#include "reference/ufrmPayType.h"

const NameListKind TfrmPayType::ListKind{QStringLiteral("收款方式"), QStringLiteral("tb_PayType"),
                                         QStringLiteral("收款方式"), false};

TfrmPayType::TfrmPayType(QWidget* parent) : TfrmNameList(ListKind, parent) {}
