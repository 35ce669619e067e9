#pragma once

// "编辑图片": the picture a picture object carries in the template, and how
// it fills its frame.

#include "printing/report/ReportModel.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmPictureEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPictureEditor(const report::TemplateObject& picture, QWidget* parent = nullptr);

    static inline const QString Caption = QStringLiteral("编辑图片");
    static inline const QString FileDialogTitle = QStringLiteral("选择图片");
    static inline const QString FileFilter = QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp *.gif)");

    QLabel* lblName = nullptr;
    QLineEdit* edtFile = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnClear = nullptr;
    QLabel* imgPreview = nullptr;
    QComboBox* cbStretch = nullptr;
    QCheckBox* chkCenter = nullptr;
    QLabel* lblHint = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Takes the picture of a file; a file that is no picture is reported and changes nothing.
    bool LoadFile(const QString& path);
    void btnBrowseClick();
    void btnClearClick();
    // The picture (when changed here), the stretch mode and the centring.
    void ApplyTo(report::TemplateObject& picture) const;

private:
    void ShowPicture();

    QImage m_image;
    bool m_pictureChanged = false;
};
