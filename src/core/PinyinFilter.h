#pragma once

class QAbstractItemView;
class QComboBox;

// Pinyin search in an editable combo box (the paying party, the remarks):
// typing offers, in a list under the box, the box's items that match
// the typed text as Pinyin::Query tells — their characters, initials or full
// pinyin — best first, then in the box's own order. Up and Down choose in the
// list; Enter, Tab or a click takes the chosen item as if it had been picked
// from the box's own list (the box's activated signals included); Esc closes
// the list and keeps what was typed. The box's own completion is replaced;
// its drop-down list stays whole.
namespace PinyinFilter {

void Attach(QComboBox* box);

// The list under the box; nullptr for a box without the filter.
QAbstractItemView* Popup(const QComboBox* box);

} // namespace PinyinFilter
