/*
 * Product-unit name-list editor over tb_ProductUnit, the table that fills TfrmProduct's unit box.
 */
#include "reference/ufrmProductUnit.h"

const NameListKind TfrmProductUnit::ListKind{QStringLiteral("产品单位"), QStringLiteral("tb_ProductUnit"),
                                             QStringLiteral("产品单位"), true};

TfrmProductUnit::TfrmProductUnit(QWidget* parent) : TfrmNameList(ListKind, parent) {}
