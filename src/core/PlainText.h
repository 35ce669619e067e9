#pragma once

#include <QString>

class QLabel;

// Texts from the store, the settings or the keyboard are shown as they stand.
// Labels, message boxes and tool tips otherwise take a text that looks like
// HTML for rich text: a name such as <b>x</b> would turn bold, and an <img>
// in it makes them read the file it names (endlessly, for /dev/zero).
namespace PlainText {

// The label shows its text literally.
void Show(QLabel* label);

// A tool tip that shows the text literally (empty for an empty text, so no tip appears).
QString ToolTip(const QString& text);

// The text for a place that only takes HTML (the labels and legends of a
// chart): every character escaped, so that it shows as it stands.
QString Html(const QString& text);

} // namespace PlainText
