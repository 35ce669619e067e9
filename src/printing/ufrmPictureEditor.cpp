#include "printing/ufrmPictureEditor.h"

#include "core/ADOHelper.h"
#include "core/ErrorText.h"
#include "core/GridLook.h"
#include "core/UiSeam.h"
#include "printing/designer/DesignProperties.h"
#include "printing/report/ReportPicture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using designer::DesignProperties;

TfrmPictureEditor::TfrmPictureEditor(const report::TemplateObject& picture, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Caption + QStringLiteral(" - ") + picture.name());
    setModal(true);
    setFont(GridLook::UiFont(14));
    setStyleSheet(GridLook::DialogStyleSheet());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblName = new QLabel(picture.name(), this);
    lblName->setTextFormat(Qt::PlainText);
    edtFile = new QLineEdit(this);
    edtFile->setReadOnly(true);
    edtFile->setMinimumWidth(260);
    btnBrowse = new QPushButton(QStringLiteral("选择文件…"), this);
    btnClear = new QPushButton(QStringLiteral("清除图片"), this);
    imgPreview = new QLabel(this);
    imgPreview->setFixedSize(320, 180);
    imgPreview->setAlignment(Qt::AlignCenter);
    imgPreview->setStyleSheet(QStringLiteral("QLabel { border: 1px dashed #9aa5b1; background: white; }"));
    cbStretch = new QComboBox(this);
    cbStretch->addItems(
        {QStringLiteral("原始大小"), QStringLiteral("拉伸填满"), QStringLiteral("按比例缩放")});
    cbStretch->setCurrentIndex(DesignProperties::StretchOf(picture));
    chkCenter = new QCheckBox(QStringLiteral("在框中居中"), this);
    chkCenter->setChecked(picture.attributes.boolean(u"Center", false));
    lblHint = new QLabel(this);
    lblHint->setTextFormat(Qt::PlainText);
    lblHint->setWordWrap(true);
    lblHint->setStyleSheet(QStringLiteral("color: #52606d;"));
    const QString name = picture.name();
    if (name.compare(QLatin1String("PicLogo"), Qt::CaseInsensitive) == 0)
        lblHint->setText(
            QStringLiteral("打印时，这里换成“打印设置”中选择的 Logo 图片；没有选择时打印这里的图片。"));
    else if (name.compare(QLatin1String("picQRCode"), Qt::CaseInsensitive) == 0)
        lblHint->setText(
            QStringLiteral("打印时，这里换成“打印设置”中选择的二维码图片；没有选择时打印这里的图片。"));
    else
        lblHint->setText(QStringLiteral("图片保存在模板文件里，每张收据都打印它。"));
    lblHint->setText(
        lblHint->text() +
        QStringLiteral("\n选择的图片按框的大小以 300 dpi 保存；把框改大以后，请重新选择一次图片。"));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton* b : {btnBrowse, btnClear, btnOK, btnCancel})
        b->setAutoDefault(false);

    m_image = report::DecodePictureData(picture.pictureData());
    edtFile->setText(m_image.isNull() ? QStringLiteral("（没有图片）") : QStringLiteral("（模板中的图片）"));

    auto* file = new QHBoxLayout();
    file->addWidget(edtFile, 1);
    file->addWidget(btnBrowse);
    file->addWidget(btnClear);
    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("名称"), lblName);
    form->addRow(QStringLiteral("图片文件"), file);
    form->addRow(QStringLiteral("预览"), imgPreview);
    form->addRow(QStringLiteral("显示方式"), cbStretch);
    form->addRow(QString(), chkCenter);
    form->addRow(lblHint);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 12);
    outer->addLayout(form);
    outer->addLayout(buttons);
    resize(620, sizeHint().height());

    connect(btnBrowse, &QPushButton::clicked, this, &TfrmPictureEditor::btnBrowseClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmPictureEditor::btnClearClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ShowPicture();
}

void TfrmPictureEditor::ShowPicture()
{
    if (m_image.isNull()) {
        imgPreview->setPixmap(QPixmap());
        imgPreview->setText(QStringLiteral("没有图片"));
        return;
    }
    imgPreview->setPixmap(QPixmap::fromImage(
        m_image.scaled(imgPreview->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool TfrmPictureEditor::LoadFile(const QString& path)
{
    QFile file(path);
    QByteArray bytes;
    QImage image;
    QString reason;
    // A pipe or a device would block the window for ever.
    if (const QString problem = ErrorText::NotAFileReason(path); !problem.isEmpty()) {
        reason = QStringLiteral("文件") + problem;
    } else if (!file.open(QIODevice::ReadOnly)) {
        reason = ErrorText::FileReason(file);
    } else if (file.size() > MaxFileBytes) {
        reason = QStringLiteral("文件太大（超过 %1 MB）").arg(MaxFileBytes / (1024 * 1024));
    } else {
        bytes = file.readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        image = reader.read();
        reason = ErrorText::ImageReason(reader);
    }
    if (image.isNull()) {
        ADOHelper::ShowErrorBox(
            QStringLiteral("无法读取图片文件：\r%1\r\r%2").arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    m_image = image;
    m_fileBytes = bytes;
    m_pictureChanged = true;
    edtFile->setText(QDir::toNativeSeparators(path));
    ShowPicture();
    return true;
}

void TfrmPictureEditor::btnBrowseClick()
{
    const QString path = Ui().chooseOpenFile(this, FileDialogTitle, QDir::homePath(), FileFilter);
    if (!path.isEmpty())
        LoadFile(path);
}

void TfrmPictureEditor::btnClearClick()
{
    m_image = QImage();
    m_fileBytes.clear();
    m_pictureChanged = true;
    edtFile->setText(QStringLiteral("（没有图片）"));
    ShowPicture();
}

void TfrmPictureEditor::ApplyTo(report::TemplateObject& picture) const
{
    const auto stretch = DesignProperties::Stretch(cbStretch->currentIndex());
    if (m_pictureChanged) {
        static const report::PictureFit fits[] = {
            report::PictureFit::OriginalSize, report::PictureFit::Stretch, report::PictureFit::KeepAspect};
        picture.setPictureData(
            m_fileBytes.isEmpty()
                ? QByteArray()
                : report::EmbedPictureFile(m_fileBytes, picture.rectMm().normalized().size(), fits[stretch]));
    }
    if (DesignProperties::StretchOf(picture) != stretch)
        DesignProperties::SetStretch(picture, stretch);
    if (picture.attributes.boolean(u"Center", false) != chkCenter->isChecked())
        picture.attributes.setBoolean(QStringLiteral("Center"), chkCenter->isChecked());
}
