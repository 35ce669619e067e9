/*
 * Remark name-list editor over tb_Remark, whose entries fill TfrmProduct's remark box.
 */
#include "reference/ufrmRemark.h"

const NameListKind TfrmRemark::ListKind{QStringLiteral("备注信息"), QStringLiteral("tb_Remark"),
                                        QStringLiteral("备注"), true};

TfrmRemark::TfrmRemark(QWidget* parent) : TfrmNameList(ListKind, parent) {}
