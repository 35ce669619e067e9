#pragma once

// The property panel beside the design view: what the selection is and the
// values a technician changes most (place and size in mm, font, colour,
// alignment, frame; a band's height and rows per page). Each change is one
// undo step of the document; steps of a spin box merge into one.

#include "printing/designer/DesignDocument.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace designer {

class DesignProperties : public QWidget
{
    Q_OBJECT
public:
    explicit DesignProperties(DesignDocument* document, QWidget* parent = nullptr);

    // Object
    QGroupBox* grpObject = nullptr;
    QLabel* lblKind = nullptr;
    QLineEdit* edtName = nullptr;
    QDoubleSpinBox* edtLeft = nullptr;
    QDoubleSpinBox* edtTop = nullptr;
    QDoubleSpinBox* edtWidth = nullptr;
    QDoubleSpinBox* edtHeight = nullptr;
    QPushButton* btnEdit = nullptr;
    QComboBox* cbShiftMode = nullptr; // ShiftMode, in the order of ShiftModes
    QComboBox* cbAlign = nullptr;     // Align, in the order of BandAligns

    // Text
    QGroupBox* grpText = nullptr;
    QComboBox* cbFontName = nullptr;
    QSpinBox* edtFontSize = nullptr;
    QCheckBox* chkBold = nullptr;
    QCheckBox* chkItalic = nullptr;
    QCheckBox* chkUnderline = nullptr;
    QToolButton* btnTextColor = nullptr;
    QComboBox* cbHAlign = nullptr;
    QComboBox* cbVAlign = nullptr;
    QCheckBox* chkWordWrap = nullptr;
    QCheckBox* chkShrinkToFit = nullptr;
    QComboBox* cbRotation = nullptr;
    QComboBox* cbTextStretch = nullptr; // StretchMode, in the order of TextStretchModes
    QCheckBox* chkAutoWidth = nullptr;
    QCheckBox* chkTextTags = nullptr; // AllowHTMLTags

    // Highlight of a memo: how it looks while its condition holds
    QGroupBox* grpHighlight = nullptr;
    QLineEdit* edtHighlight = nullptr; // its Condition; empty: none
    QToolButton* btnHighlightColor = nullptr;
    QToolButton* btnHighlightFill = nullptr;
    QCheckBox* chkHighlightBold = nullptr;
    QCheckBox* chkHighlightItalic = nullptr;
    QCheckBox* chkHighlightUnderline = nullptr;

    // Barcode
    QGroupBox* grpBarcode = nullptr;
    QComboBox* cbBarType = nullptr;
    QLineEdit* edtBarData = nullptr; // its Expression
    QDoubleSpinBox* edtBarZoom = nullptr;
    QComboBox* cbBarRotation = nullptr;
    QCheckBox* chkBarShowText = nullptr;

    // Frame of texts and pictures; pen of lines and rectangles
    QGroupBox* grpFrame = nullptr;
    QCheckBox* chkFrameLeft = nullptr;
    QCheckBox* chkFrameRight = nullptr;
    QCheckBox* chkFrameTop = nullptr;
    QCheckBox* chkFrameBottom = nullptr;
    QDoubleSpinBox* edtFrameWidth = nullptr;
    QToolButton* btnFrameColor = nullptr;

    // Picture
    QGroupBox* grpPicture = nullptr;
    QComboBox* cbStretch = nullptr;
    QCheckBox* chkCenter = nullptr;

    // Band
    QGroupBox* grpBand = nullptr;
    QLabel* lblBandName = nullptr;
    QLabel* lblBandKind = nullptr;
    QLabel* lblDataSet = nullptr;
    QDoubleSpinBox* edtBandHeight = nullptr;
    QLabel* lblRowsPerPage = nullptr;
    QSpinBox* edtRowsPerPage = nullptr;
    QLabel* lblRowsHint = nullptr;
    QCheckBox* chkBandStretched = nullptr;
    QCheckBox* chkAllowSplit = nullptr;
    QCheckBox* chkKeepTogether = nullptr;
    QLabel* lblCondition = nullptr;
    QLineEdit* edtCondition = nullptr; // of a group header

    // Page, when nothing is selected
    QGroupBox* grpPage = nullptr;
    QLabel* lblPage = nullptr;

    // The stretch modes of a picture, in the order of cbStretch.
    enum Stretch
    {
        OriginalSize,
        Fill,
        KeepAspect,
    };
    static Stretch StretchOf(const report::TemplateObject& picture);
    static void SetStretch(report::TemplateObject& picture, Stretch stretch);
    // Chinese name of a band's kind.
    static QString BandKindText(const report::TemplateBand& band);

    // Gives up what was typed into a field: every field shows the model again.
    void cancelEdit() { refresh(); }

signals:
    // "编辑…": the editor of the selected object.
    void editRequested();

private:
    void refresh();
    void change(const QString& text, int key, const DesignDocument::ObjectChange& change);
    void changeFont(int key, const std::function<void(report::FontSpec&)>& change);
    void changeFrameSide(int side, bool on);
    void changeHighlightStyle(int bit, bool on);
    // A list or check box that sets an attribute of the selected objects, one undo step a change.
    void connectChoice(QComboBox* box, const QString& attribute, const char* const* values, const QString& text,
                       int key);
    void connectFlag(QCheckBox* box, const QString& attribute, const QString& text, int key);
    void setBandFlag(const QString& name, bool on, const QString& text);
    void renameObject();
    QToolButton* colourButton(const std::function<void(const QColor&)>& picked);
    void showColour(QToolButton* button, const QColor& colour);
    QList<report::ObjectRef> selectionOf(std::initializer_list<report::ObjectKind> kinds) const;

    DesignDocument* m_doc;
    bool m_filling = false;
};

} // namespace designer
