#pragma once

class TReceiptEditor;
class TReceiptList;

// How the receipt editor and the receipt list work together wherever they
// are placed: a stored receipt comes up on top of the list, selected; a
// receipt chosen in the list opens in the editor; after a deletion the editor
// works on the number its box shows; the editor's header offers the list's
// pop-up menu. Printing is left to whoever places them.
namespace ReceiptDesk {

void Connect(TReceiptEditor* editor, TReceiptList* list);

} // namespace ReceiptDesk
