#include "desk/ReceiptDesk.h"

#include "desk/ReceiptEditor.h"
#include "desk/ReceiptList.h"

namespace ReceiptDesk {

void Connect(TReceiptEditor* editor, TReceiptList* list)
{
    QObject::connect(editor, &TReceiptEditor::receiptStored, list, &TReceiptList::ShowSavedReceipt);
    QObject::connect(editor, &TReceiptEditor::headerMenuRequested, list, &TReceiptList::PopupMenu);
    QObject::connect(list, &TReceiptList::receiptChosen, editor, &TReceiptEditor::OpenReceipt);
    QObject::connect(list, &TReceiptList::receiptsDeleted, editor, &TReceiptEditor::FollowNumberBox);
}

} // namespace ReceiptDesk
