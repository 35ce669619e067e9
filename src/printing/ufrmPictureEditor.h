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

    // Larger picture files are refused.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    // Takes the picture of a file; a file that is no picture is reported and changes nothing.
    bool LoadFile(const QString& path);
    void btnBrowseClick();
    void btnClearClick();
    // The picture (when changed here: as the file has it, no larger than the
    // frame needs), the stretch mode and the centring.
    void ApplyTo(report::TemplateObject& picture) const;

private:
    void ShowPicture();

    QImage m_image;
    QByteArray m_fileBytes; // of the file chosen here
    bool m_pictureChanged = false;
};
