/*
 * Keeps a side panel of property editors in step with the designer document. refresh reads the
 * selection and the selected band, shows the group boxes that fit them, and fills their widgets
 * with m_filling set. The widgets' signals run back through change, changeFont and the other
 * helpers into the document's edit methods, each change becoming an undo step with a merge key.
 * The document's changed and selectionChanged signals then call refresh again, and m_filling keeps
 * that filling from being taken as edits. The value tables turn a list's index into attribute
 * text, so their order must match each list's items.
 */
#include "printing/designer/DesignProperties.h"

#include "core/ADOHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using report::ObjectKind;
using report::ObjectRef;
using report::TemplateObject;

namespace designer {

namespace {

// Merge keys: a run of changes to one property of the same objects is one step.
enum Key
{
    // KeyLeft to KeyHeight must stay consecutive and in this order, since the geometry editors
    // pass KeyLeft + field with field 0 to 3.
    KeyLeft,
    KeyTop,
    KeyWidth,
    KeyHeight,
    KeyFontName,
    KeyFontSize,
    KeyFontStyle,
    KeyTextColor,
    KeyHAlign,
    KeyVAlign,
    KeyWordWrap,
    KeyShrinkToFit,
    KeyRotation,
    KeyFrameSides,
    KeyFrameWidth,
    KeyFrameColor,
    KeyStretch,
    KeyCenter,
    // These two go to the band methods, which shift them into the BandIdBase range; the other keys
    // go through changeObjects into the PropertyIdBase range.
    KeyBandHeight,
    KeyRowsPerPage,
    KeyTextStretch,
    KeyBarType,
    KeyBarData,
    KeyShiftMode,
    KeyAlign,
    KeyAutoWidth,
    KeyTextTags,
    KeyHighlight,
    KeyHighlightColor,
    KeyHighlightFill,
    KeyHighlightStyle,
    KeyBarZoom,
    KeyBarRotation,
    KeyBarShowText,
};

// Memo StretchMode values, in the order of the panel's list; "" is none.
const char* const TextStretchModes[] = {"", "smActualHeight", "smMaxHeight"};
// BarType values offered for new choices, in the order of the panel's list.
const char* const BarTypes[] = {"bcCode128", "bcCode39", "bcCodeEAN13", "bcCodeEAN8",
                                "bcCodeUPC_A", "bcCode_2_5_interleaved", "bcCodeQR"};

// A palette entry: the name shown in the colour menus and its 0xRRGGBB value.
struct NamedColour
{
    const char16_t* name;
    QRgb rgb;
};

// The colour menus list these in this order, and showColour names a colour by finding it here.
const NamedColour Colours[] = {
    {u"黑色", 0x000000}, {u"深灰", 0x808080}, {u"银灰", 0xC0C0C0}, {u"白色", 0xFFFFFF},
    {u"红色", 0xFF0000}, {u"深红", 0x800000}, {u"橙色", 0xFF8000}, {u"黄色", 0xFFFF00},
    {u"绿色", 0x008000}, {u"草绿", 0x00FF00}, {u"青色", 0x008080}, {u"天蓝", 0x00FFFF},
    {u"蓝色", 0x0000FF}, {u"藏青", 0x000080}, {u"紫色", 0x800080}, {u"品红", 0xFF00FF},
};

// ShiftMode and Align values, in the order of the panel's lists; the first is the default.
const char* const ShiftModes[] = {"smAlways", "smWhenOverlapped", "smDontShift"};
// Indexed by cbAlign's items; choosing the first entry removes the attribute rather than writing
// baNone.
const char* const BandAligns[] = {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient"};

// refresh passes 4 and 3 as the lengths of these two tables, so changing a table's length means
// changing those calls too.
const char* const HAligns[] = {"haLeft", "haCenter", "haRight", "haBlock"};
const char* const VAligns[] = {"vaTop", "vaCenter", "vaBottom"};
// A rotation list's index times 90 degrees; refresh turns degrees back into an index by dividing
// by 90.
const int Rotations[] = {0, 90, 180, 270};

// Colour sample for a menu entry or button, at the buttons' 28 × 14 icon size; an invalid colour
// shows as a hatched white box, meaning no colour. The outline is one pixel short each way so it
// stays inside the pixmap.
QIcon swatch(const QColor& colour)
{
    QPixmap pixmap(28, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x60, 0x6b, 0x78));
    p.setBrush(colour.isValid() ? QBrush(colour) : QBrush(Qt::white, Qt::BDiagPattern));
    p.drawRect(QRect(0, 0, 27, 13));
    return QIcon(pixmap);
}

// A millimetre spin box. The C locale makes the decimal separator a point whatever the system
// locale, the arrows step by one grid unit, and without keyboard tracking valueChanged waits until
// typing ends, so typing 12.5 makes one change rather than one per key.
QDoubleSpinBox* mmBox(QWidget* parent, double min, double max)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setLocale(QLocale::c());
    box->setRange(min, max);
    box->setDecimals(2);
    box->setSingleStep(GridMm);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return box;
}

// Plain text, so names and class names read from a report are never taken as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The kind shown in the object group; an unknown kind shows its class name.
QString kindText(const TemplateObject& o)
{
    switch (o.kind()) {
    case ObjectKind::Memo:
        return QStringLiteral("文本");
    case ObjectKind::Picture:
        return QStringLiteral("图片");
    case ObjectKind::Line:
        return QStringLiteral("线条");
    case ObjectKind::Shape:
        return QStringLiteral("矩形");
    case ObjectKind::Barcode:
        return QStringLiteral("条码");
    case ObjectKind::Unknown:
        break;
    }
    return QStringLiteral("其他（%1）").arg(o.className);
}

// Position of value in names, compared trimmed and ignoring case, so " VACENTER" in VAligns gives
// 1; fallback is returned when nothing matches, including an empty value.
int indexOf(const char* const* names, int count, const QString& value, int fallback)
{
    for (int i = 0; i < count; ++i) {
        if (value.trimmed().compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return fallback;
}

} // namespace

// Both attributes count as True when missing. With Stretched False the picture keeps its original
// size; otherwise KeepAspectRatio chooses between proportional scaling and filling. The Stretch
// value doubles as cbStretch's index.
DesignProperties::Stretch DesignProperties::StretchOf(const TemplateObject& picture)
{
    if (!picture.attributes.boolean(u"Stretched", true))
        return OriginalSize;
    return picture.attributes.boolean(u"KeepAspectRatio", true) ? KeepAspect : Fill;
}

// The inverse of StretchOf: original size writes Stretched False and KeepAspectRatio True, fill
// writes True and False, and proportional writes True and True.
void DesignProperties::SetStretch(TemplateObject& picture, Stretch stretch)
{
    picture.attributes.setBoolean(QStringLiteral("Stretched"), stretch != OriginalSize);
    picture.attributes.setBoolean(QStringLiteral("KeepAspectRatio"), stretch != Fill);
}

// A band kind's description, including when it prints; an unsupported band shows its class name
// instead.
QString DesignProperties::BandKindText(const report::TemplateBand& band)
{
    switch (band.kind()) {
    case report::BandKind::ReportTitle:
        return QStringLiteral("报表标题（每联开头一次）");
    case report::BandKind::ReportSummary:
        return QStringLiteral("报表合计（最后一次）");
    case report::BandKind::PageHeader:
        return QStringLiteral("页眉（每页）");
    case report::BandKind::PageFooter:
        return QStringLiteral("页脚（每页）");
    case report::BandKind::Header:
        return QStringLiteral("明细表头");
    case report::BandKind::Footer:
        return QStringLiteral("明细页脚（最后一行之后）");
    case report::BandKind::MasterData:
        return QStringLiteral("明细行（每行一次）");
    case report::BandKind::Child:
        return QStringLiteral("子区域（空白行）");
    case report::BandKind::DetailData:
        return QStringLiteral("从明细行（主数据每行之下）");
    case report::BandKind::GroupHeader:
        return QStringLiteral("分组头（条件的值变化时）");
    case report::BandKind::GroupFooter:
        return QStringLiteral("分组尾（每组之后）");
    case report::BandKind::ColumnHeader:
        return QStringLiteral("栏头（每页）");
    case report::BandKind::ColumnFooter:
        return QStringLiteral("栏尾（每页）");
    case report::BandKind::Overlay:
        return QStringLiteral("背景层（每页）");
    case report::BandKind::Unsupported:
        break;
    }
    return QStringLiteral("其他（%1，不打印）").arg(band.className);
}

// Builds the groups from top to bottom, then connects each editor, then fills from the current
// selection. The connections come after the widgets are set up, so setting ranges and items fires
// no edits.
DesignProperties::DesignProperties(DesignDocument* document, QWidget* parent)
    : QWidget(parent), m_doc(document)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(8);
    // Shared form layout for each group: labels right-aligned and fields stretched to fill the
    // width.
    const auto form = [](QGroupBox* box) {
        auto* f = new QFormLayout(box);
        f->setContentsMargins(10, 14, 10, 10);
        f->setHorizontalSpacing(8);
        f->setVerticalSpacing(6);
        f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        return f;
    };

    // ---- object
    grpObject = new QGroupBox(QStringLiteral("对象"), this);
    QFormLayout* fo = form(grpObject);
    lblKind = plainLabel(QString(), grpObject);
    edtName = new QLineEdit(grpObject);
    // Positions and sizes allow -2000 to 2000 mm; widths and heights may be negative, as lines can
    // have them.
    edtLeft = mmBox(grpObject, -2000, 2000);
    edtTop = mmBox(grpObject, -2000, 2000);
    edtWidth = mmBox(grpObject, -2000, 2000);
    edtHeight = mmBox(grpObject, -2000, 2000);
    btnEdit = new QPushButton(QStringLiteral("编辑…"), grpObject);
    btnEdit->setAutoDefault(false);
    fo->addRow(QStringLiteral("类型"), lblKind);
    fo->addRow(QStringLiteral("名称"), edtName);
    fo->addRow(QStringLiteral("左"), edtLeft);
    fo->addRow(QStringLiteral("上"), edtTop);
    fo->addRow(QStringLiteral("宽"), edtWidth);
    fo->addRow(QStringLiteral("高"), edtHeight);
    fo->addRow(QString(), btnEdit);
    // Item order must match ShiftModes; the first item is the default.
    cbShiftMode = new QComboBox(grpObject);
    cbShiftMode->addItems({QStringLiteral("随上方对象下移"), QStringLiteral("与上方对象重叠时下移"),
                           QStringLiteral("不下移")});
    cbShiftMode->setToolTip(QStringLiteral("上方的文字伸展变高时，这个对象怎样移动"));
    // Item order must match BandAligns.
    cbAlign = new QComboBox(grpObject);
    cbAlign->addItems({QStringLiteral("不停靠"), QStringLiteral("靠左"), QStringLiteral("靠右"),
                       QStringLiteral("水平居中"), QStringLiteral("占满宽度"), QStringLiteral("靠底"),
                       QStringLiteral("占满区域")});
    cbAlign->setToolTip(QStringLiteral("打印时按区域摆放，不看左、上的数值"));
    fo->addRow(QStringLiteral("下移"), cbShiftMode);
    fo->addRow(QStringLiteral("停靠"), cbAlign);
    outer->addWidget(grpObject);

    // ---- text
    grpText = new QGroupBox(QStringLiteral("文字"), this);
    QFormLayout* ft = form(grpText);
    cbFontName = new QComboBox(grpText);
    // Any installed font name may be typed; NoInsert keeps typed names out of the list.
    cbFontName->setEditable(true);
    cbFontName->addItems({QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("黑体"),
                          QStringLiteral("楷体"), QStringLiteral("仿宋"), QStringLiteral("微软雅黑"),
                          QStringLiteral("@新宋体"), QStringLiteral("Arial"),
                          QStringLiteral("Times New Roman"), QStringLiteral("Courier New"),
                          QStringLiteral("Tahoma")});
    cbFontName->setInsertPolicy(QComboBox::NoInsert);
    edtFontSize = new QSpinBox(grpText);
    edtFontSize->setRange(4, 300);
    // Font size is edited in pixels; it is stored negated as the font height.
    edtFontSize->setSuffix(QStringLiteral(" 像素"));
    edtFontSize->setKeyboardTracking(false);
    chkBold = new QCheckBox(QStringLiteral("粗体"), grpText);
    chkItalic = new QCheckBox(QStringLiteral("斜体"), grpText);
    chkUnderline = new QCheckBox(QStringLiteral("下划线"), grpText);
    auto* styles = new QHBoxLayout();
    styles->setSpacing(10);
    styles->addWidget(chkBold);
    styles->addWidget(chkItalic);
    styles->addWidget(chkUnderline);
    styles->addStretch();
    // The chosen colour becomes the font colour of every selected text object.
    btnTextColor = colourButton(
        [this](const QColor& c) { changeFont(KeyTextColor, [&](report::FontSpec& f) { f.color = c; }); });
    cbHAlign = new QComboBox(grpText);
    // Item order must match HAligns; the vertical list below must match VAligns.
    cbHAlign->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐"),
                        QStringLiteral("两端对齐")});
    cbVAlign = new QComboBox(grpText);
    cbVAlign->addItems({QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
    chkWordWrap = new QCheckBox(QStringLiteral("自动换行"), grpText);
    chkShrinkToFit = new QCheckBox(QStringLiteral("放不下时缩小字号"), grpText);
    chkShrinkToFit->setToolTip(QStringLiteral("文字超出边框时把字号缩小（最多缩到一半），让文字完整印出"));
    // Item order must match Rotations.
    cbRotation = new QComboBox(grpText);
    cbRotation->addItems({QStringLiteral("不旋转"), QStringLiteral("90°（向上）"), QStringLiteral("180°"),
                          QStringLiteral("270°（向下）")});
    ft->addRow(QStringLiteral("字体"), cbFontName);
    ft->addRow(QStringLiteral("字号"), edtFontSize);
    ft->addRow(QStringLiteral("样式"), styles);
    ft->addRow(QStringLiteral("颜色"), btnTextColor);
    ft->addRow(QStringLiteral("水平"), cbHAlign);
    ft->addRow(QStringLiteral("垂直"), cbVAlign);
    ft->addRow(QString(), chkWordWrap);
    ft->addRow(QString(), chkShrinkToFit);
    ft->addRow(QStringLiteral("旋转"), cbRotation);
    // Item order must match TextStretchModes, whose first entry removes StretchMode.
    cbTextStretch = new QComboBox(grpText);
    cbTextStretch->addItems(
        {QStringLiteral("不伸展"), QStringLiteral("按文字伸展"), QStringLiteral("伸展到区域底部")});
    cbTextStretch->setToolTip(QStringLiteral("区域勾选“随内容伸展”时，文字放不下就加高"));
    ft->addRow(QStringLiteral("伸展"), cbTextStretch);
    chkAutoWidth = new QCheckBox(QStringLiteral("宽度随文字"), grpText);
    chkAutoWidth->setToolTip(QStringLiteral("打印时宽度取文字的宽度，按水平对齐保持左边、右边或中线"));
    chkTextTags = new QCheckBox(QStringLiteral("读取格式标签"), grpText);
    chkTextTags->setToolTip(
        QStringLiteral("文字里的 <b> <i> <u> <s> <font color=…> <br> 按格式打印，其余照原样打印"));
    ft->addRow(QString(), chkAutoWidth);
    ft->addRow(QString(), chkTextTags);
    outer->addWidget(grpText);

    // ---- highlight
    grpHighlight = new QGroupBox(QStringLiteral("突出显示"), this);
    QFormLayout* fh = form(grpHighlight);
    edtHighlight = new QLineEdit(grpHighlight);
    edtHighlight->setToolTip(
        QStringLiteral("条件成立时用下面的颜色和样式打印；Value 是文本本身，例如 Value > 1000；留空则不突出"));
    btnHighlightColor = colourButton([this](const QColor& c) {
        change(QStringLiteral("突出显示的文字颜色"), KeyHighlightColor, [&](const ObjectRef&, TemplateObject& o) {
            o.attributes.set(QStringLiteral("Highlight.Font.Color"), report::delphiColorText(c));
        });
    });
    btnHighlightFill = colourButton([this](const QColor& c) {
        change(QStringLiteral("突出显示的底色"), KeyHighlightFill, [&](const ObjectRef&, TemplateObject& o) {
            o.attributes.set(QStringLiteral("Highlight.Color"), report::delphiColorText(c));
        });
    });
    chkHighlightBold = new QCheckBox(QStringLiteral("粗体"), grpHighlight);
    chkHighlightItalic = new QCheckBox(QStringLiteral("斜体"), grpHighlight);
    chkHighlightUnderline = new QCheckBox(QStringLiteral("下划线"), grpHighlight);
    auto* lit = new QHBoxLayout();
    lit->setSpacing(10);
    lit->addWidget(chkHighlightBold);
    lit->addWidget(chkHighlightItalic);
    lit->addWidget(chkHighlightUnderline);
    lit->addStretch();
    fh->addRow(QStringLiteral("条件"), edtHighlight);
    fh->addRow(QStringLiteral("文字颜色"), btnHighlightColor);
    fh->addRow(QStringLiteral("底色"), btnHighlightFill);
    fh->addRow(QStringLiteral("样式"), lit);
    outer->addWidget(grpHighlight);

    // ---- barcode
    grpBarcode = new QGroupBox(QStringLiteral("条码"), this);
    QFormLayout* fc = form(grpBarcode);
    // Item order must match BarTypes.
    cbBarType = new QComboBox(grpBarcode);
    cbBarType->addItems({QStringLiteral("Code 128"), QStringLiteral("Code 39"), QStringLiteral("EAN-13"),
                         QStringLiteral("EAN-8"), QStringLiteral("UPC-A"), QStringLiteral("交叉二五码"),
                         QStringLiteral("二维码（QR）")});
    edtBarData = new QLineEdit(grpBarcode);
    edtBarData->setToolTip(QStringLiteral("表达式，例如 <frxDsMain.\"ReceiptNO\">；固定内容写在单引号里"));
    fc->addRow(QStringLiteral("类型"), cbBarType);
    fc->addRow(QStringLiteral("内容"), edtBarData);
    // Zoom ranges from 0.1 to 20 in steps of 0.5.
    edtBarZoom = new QDoubleSpinBox(grpBarcode);
    edtBarZoom->setLocale(QLocale::c());
    edtBarZoom->setRange(0.1, 20);
    edtBarZoom->setDecimals(1);
    edtBarZoom->setSingleStep(0.5);
    edtBarZoom->setSuffix(QStringLiteral(" 倍"));
    edtBarZoom->setKeyboardTracking(false);
    edtBarZoom->setToolTip(QStringLiteral("最窄的条宽，以像素计"));
    cbBarRotation = new QComboBox(grpBarcode);
    cbBarRotation->addItems({QStringLiteral("不旋转"), QStringLiteral("90°"), QStringLiteral("180°"),
                             QStringLiteral("270°")});
    chkBarShowText = new QCheckBox(QStringLiteral("在条码下印出内容"), grpBarcode);
    fc->addRow(QStringLiteral("缩放"), edtBarZoom);
    fc->addRow(QStringLiteral("旋转"), cbBarRotation);
    fc->addRow(QString(), chkBarShowText);
    outer->addWidget(grpBarcode);

    // ---- frame
    grpFrame = new QGroupBox(QStringLiteral("边框"), this);
    QFormLayout* ff = form(grpFrame);
    chkFrameLeft = new QCheckBox(QStringLiteral("左"), grpFrame);
    chkFrameRight = new QCheckBox(QStringLiteral("右"), grpFrame);
    chkFrameTop = new QCheckBox(QStringLiteral("上"), grpFrame);
    chkFrameBottom = new QCheckBox(QStringLiteral("下"), grpFrame);
    auto* sides = new QHBoxLayout();
    sides->setSpacing(10);
    for (QCheckBox* c : {chkFrameLeft, chkFrameRight, chkFrameTop, chkFrameBottom})
        sides->addWidget(c);
    sides->addStretch();
    edtFrameWidth = new QDoubleSpinBox(grpFrame);
    edtFrameWidth->setLocale(QLocale::c());
    edtFrameWidth->setRange(0.1, 20);
    edtFrameWidth->setDecimals(1);
    edtFrameWidth->setSingleStep(0.1);
    edtFrameWidth->setSuffix(QStringLiteral(" 像素"));
    edtFrameWidth->setKeyboardTracking(false);
    btnFrameColor = colourButton([this](const QColor& c) {
        change(QStringLiteral("边框颜色"), KeyFrameColor, [&](const ObjectRef&, TemplateObject& o) {
            o.attributes.set(QStringLiteral("Frame.Color"), report::delphiColorText(c));
        });
    });
    ff->addRow(QStringLiteral("边"), sides);
    ff->addRow(QStringLiteral("线宽"), edtFrameWidth);
    ff->addRow(QStringLiteral("颜色"), btnFrameColor);
    outer->addWidget(grpFrame);

    // ---- picture
    grpPicture = new QGroupBox(QStringLiteral("图片"), this);
    QFormLayout* fp = form(grpPicture);
    // Item order must match the Stretch values, since the index and the value are used
    // interchangeably.
    cbStretch = new QComboBox(grpPicture);
    cbStretch->addItems(
        {QStringLiteral("原始大小"), QStringLiteral("拉伸填满"), QStringLiteral("按比例缩放")});
    chkCenter = new QCheckBox(QStringLiteral("居中"), grpPicture);
    fp->addRow(QStringLiteral("显示"), cbStretch);
    fp->addRow(QString(), chkCenter);
    outer->addWidget(grpPicture);

    // ---- band
    grpBand = new QGroupBox(QStringLiteral("区域"), this);
    QFormLayout* fb = form(grpBand);
    lblBandName = plainLabel(QString(), grpBand);
    lblBandKind = plainLabel(QString(), grpBand);
    lblBandKind->setWordWrap(true);
    lblDataSet = plainLabel(QString(), grpBand);
    // In this editor a band is at least one grid unit high.
    edtBandHeight = mmBox(grpBand, GridMm, 2000);
    edtRowsPerPage = new QSpinBox(grpBand);
    edtRowsPerPage->setRange(0, 500);
    // A value of 0 shows as not fixed.
    edtRowsPerPage->setSpecialValueText(QStringLiteral("不固定"));
    edtRowsPerPage->setSuffix(QStringLiteral(" 行"));
    edtRowsPerPage->setKeyboardTracking(false);
    lblRowsPerPage = plainLabel(QStringLiteral("每页行数"), grpBand);
    lblRowsHint = plainLabel(QString(), grpBand);
    lblRowsHint->setWordWrap(true);
    lblRowsHint->setStyleSheet(QStringLiteral("color: #52606d;"));
    fb->addRow(QStringLiteral("名称"), lblBandName);
    fb->addRow(QStringLiteral("类型"), lblBandKind);
    fb->addRow(QStringLiteral("数据集"), lblDataSet);
    fb->addRow(QStringLiteral("高度"), edtBandHeight);
    fb->addRow(lblRowsPerPage, edtRowsPerPage);
    fb->addRow(lblRowsHint);
    // The band flags are stored as True when checked and removed when cleared.
    chkBandStretched = new QCheckBox(QStringLiteral("随内容伸展"), grpBand);
    chkBandStretched->setToolTip(QStringLiteral("文字放不下时区域加高，下面的对象随之下移"));
    fb->addRow(QString(), chkBandStretched);
    chkAllowSplit = new QCheckBox(QStringLiteral("放不下时拆到下一页"), grpBand);
    chkAllowSplit->setToolTip(QStringLiteral("本页剩下的地方放不下时，先印能放下的部分，其余接着印在下一页"));
    chkKeepTogether = new QCheckBox(QStringLiteral("与下属的行印在同一页"), grpBand);
    chkKeepTogether->setToolTip(
        QStringLiteral("一组（或一行及其从明细行）在本页放不下、在一页上放得下时，整体移到下一页"));
    fb->addRow(QString(), chkAllowSplit);
    fb->addRow(QString(), chkKeepTogether);
    edtCondition = new QLineEdit(grpBand);
    edtCondition->setToolTip(QStringLiteral("这个值变化时开始新的一组，例如 <frxDsDetail.\"Product\">"));
    lblCondition = plainLabel(QStringLiteral("分组条件"), grpBand);
    fb->addRow(lblCondition, edtCondition);
    outer->addWidget(grpBand);

    // ---- page
    grpPage = new QGroupBox(QStringLiteral("页面"), this);
    auto* fpg = new QVBoxLayout(grpPage);
    fpg->setContentsMargins(10, 14, 10, 10);
    lblPage = plainLabel(QString(), grpPage);
    lblPage->setWordWrap(true);
    fpg->addWidget(lblPage);
    outer->addWidget(grpPage);
    outer->addStretch();

    // ---- changes
    connect(edtName, &QLineEdit::editingFinished, this, &DesignProperties::renameObject);
    // Each geometry editor sends its field number (0 left, 1 top, 2 width, 3 height) and the merge
    // key KeyLeft + field. m_filling is checked here, since valueChanged also fires when refresh
    // sets the value.
    const auto geometry = [this](QDoubleSpinBox* box, int field) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, field](double value) {
            if (!m_filling)
                m_doc->setGeometry(m_doc->selection(), field, value, KeyLeft + field);
        });
    };
    geometry(edtLeft, 0);
    geometry(edtTop, 1);
    geometry(edtWidth, 2);
    geometry(edtHeight, 3);
    connect(btnEdit, &QPushButton::clicked, this, &DesignProperties::editRequested);
    // An empty name is ignored; both picking from the list and finishing typing apply the name,
    // trimmed.
    const auto fontName = [this](const QString& name) {
        if (!name.trimmed().isEmpty())
            changeFont(KeyFontName, [&](report::FontSpec& f) { f.name = name.trimmed(); });
    };
    connect(cbFontName, &QComboBox::textActivated, this, fontName);
    connect(cbFontName->lineEdit(), &QLineEdit::editingFinished, this,
            [this, fontName] { fontName(cbFontName->currentText()); });
    // The size goes in negated; refresh shows its absolute value, so a stored positive height
    // displays too.
    connect(edtFontSize, &QSpinBox::valueChanged, this,
            [this](int px) { changeFont(KeyFontSize, [&](report::FontSpec& f) { f.height = -px; }); });
    // Each style box sets or clears only its own bit, keeping the other bits as the font had them.
    const auto styleBit = [this](QCheckBox* box, int bit) {
        connect(box, &QCheckBox::toggled, this, [this, bit](bool on) {
            changeFont(KeyFontStyle,
                       [&](report::FontSpec& f) { f.style = on ? f.style | bit : f.style & ~bit; });
        });
    };
    styleBit(chkBold, report::FontSpec::Bold);
    styleBit(chkItalic, report::FontSpec::Italic);
    styleBit(chkUnderline, report::FontSpec::Underline);
    // activated fires only on the user's choice, not on refresh's setCurrentIndex; change checks
    // m_filling as well.
    connect(cbHAlign, &QComboBox::activated, this, [this](int i) {
        change(QStringLiteral("水平对齐"), KeyHAlign, [&](const ObjectRef&, TemplateObject& o) {
            o.attributes.set(QStringLiteral("HAlign"), QLatin1String(HAligns[i]));
        });
    });
    connect(cbVAlign, &QComboBox::activated, this, [this](int i) {
        change(QStringLiteral("垂直对齐"), KeyVAlign, [&](const ObjectRef&, TemplateObject& o) {
            o.attributes.set(QStringLiteral("VAlign"), QLatin1String(VAligns[i]));
        });
    });
    connectFlag(chkWordWrap, QStringLiteral("WordWrap"), QStringLiteral("自动换行"), KeyWordWrap);
    // Shrinking is stored only when it is on; turning it off removes the attribute.
    connect(chkShrinkToFit, &QCheckBox::toggled, this, [this](bool on) {
        change(QStringLiteral("缩小字号"), KeyShrinkToFit, [&](const ObjectRef&, TemplateObject& o) {
            if (on)
                o.attributes.setBoolean(report::ShrinkToFitAttribute, true);
            else
                o.attributes.remove(report::ShrinkToFitAttribute);
        });
    });
    connectChoice(cbTextStretch, QStringLiteral("StretchMode"), TextStretchModes, QStringLiteral("伸展"), KeyTextStretch);
    connect(cbBarType, &QComboBox::activated, this, [this](int i) {
        change(QStringLiteral("条码类型"), KeyBarType, [&](const ObjectRef&, TemplateObject& o) {
            o.attributes.set(QStringLiteral("BarType"), QLatin1String(BarTypes[i]));
        });
    });
    // Ending an edit without a change pushes nothing, since changeObjects drops objects that stay
    // as they were.
    connect(edtBarData, &QLineEdit::editingFinished, this, [this] {
        const QString data = edtBarData->text().trimmed();
        change(QStringLiteral("条码内容"), KeyBarData, [&](const ObjectRef&, TemplateObject& o) {
            o.attributes.set(QStringLiteral("Expression"), data);
        });
    });
    connect(chkBandStretched, &QCheckBox::toggled, this,
            [this](bool on) { setBandFlag(QStringLiteral("Stretched"), on, QStringLiteral("随内容伸展")); });
    // An empty condition is ignored, so a group header keeps its last condition.
    connect(edtCondition, &QLineEdit::editingFinished, this, [this] {
        const QString condition = edtCondition->text().trimmed();
        if (!m_filling && !condition.isEmpty())
            m_doc->setBandAttribute(m_doc->selectedBand(), QStringLiteral("Condition"), condition,
                                    QStringLiteral("分组条件"));
    });
    connectChoice(cbShiftMode, QStringLiteral("ShiftMode"), ShiftModes, QStringLiteral("下移方式"), KeyShiftMode);
    connectChoice(cbAlign, QStringLiteral("Align"), BandAligns, QStringLiteral("停靠"), KeyAlign);
    connectFlag(chkAutoWidth, QStringLiteral("AutoWidth"), QStringLiteral("宽度随文字"), KeyAutoWidth);
    connectFlag(chkTextTags, QStringLiteral("AllowHTMLTags"), QStringLiteral("格式标签"), KeyTextTags);
    // An empty highlight condition removes the attribute rather than storing it empty.
    connect(edtHighlight, &QLineEdit::editingFinished, this, [this] {
        const QString condition = edtHighlight->text().trimmed();
        change(QStringLiteral("突出显示的条件"), KeyHighlight, [&](const ObjectRef&, TemplateObject& o) {
            if (condition.isEmpty())
                o.attributes.remove(u"Highlight.Condition");
            else
                o.attributes.set(QStringLiteral("Highlight.Condition"), condition);
        });
    });
    const auto highlightBit = [this](QCheckBox* box, int bit) {
        connect(box, &QCheckBox::toggled, this, [this, bit](bool on) { changeHighlightStyle(bit, on); });
    };
    highlightBit(chkHighlightBold, report::FontSpec::Bold);
    highlightBit(chkHighlightItalic, report::FontSpec::Italic);
    highlightBit(chkHighlightUnderline, report::FontSpec::Underline);
    connect(edtBarZoom, &QDoubleSpinBox::valueChanged, this, [this](double zoom) {
        change(QStringLiteral("条码缩放"), KeyBarZoom, [&](const ObjectRef&, TemplateObject& o) {
            o.attributes.setNumber(QStringLiteral("Zoom"), zoom);
        });
    });
    // Barcode rotation writes the same Rotation attribute as text rotation, from the same
    // Rotations table.
    connect(cbBarRotation, &QComboBox::activated, this, [this](int i) {
        change(QStringLiteral("条码旋转"), KeyBarRotation, [&](const ObjectRef&, TemplateObject& o) {
            o.attributes.setInteger(QStringLiteral("Rotation"), Rotations[i]);
        });
    });
    connectFlag(chkBarShowText, QStringLiteral("ShowText"), QStringLiteral("条码下的文字"), KeyBarShowText);
    connect(chkAllowSplit, &QCheckBox::toggled, this,
            [this](bool on) { setBandFlag(QStringLiteral("AllowSplit"), on, QStringLiteral("跨页拆分")); });
    connect(chkKeepTogether, &QCheckBox::toggled, this,
            [this](bool on) { setBandFlag(QStringLiteral("KeepTogether"), on, QStringLiteral("保持在同一页")); });
    connect(cbRotation, &QComboBox::activated, this, [this](int i) {
        change(QStringLiteral("旋转"), KeyRotation, [&](const ObjectRef&, TemplateObject& o) {
            o.attributes.setInteger(QStringLiteral("Rotation"), Rotations[i]);
        });
    });
    const auto side = [this](QCheckBox* box, int bit) {
        connect(box, &QCheckBox::toggled, this, [this, bit](bool on) { changeFrameSide(bit, on); });
    };
    // Frame side bits: 1 left, 2 right, 4 top, 8 bottom; refresh reads them back in the same
    // order.
    side(chkFrameLeft, 1);
    side(chkFrameRight, 2);
    side(chkFrameTop, 4);
    side(chkFrameBottom, 8);
    // Frame width is a number of pixels, kept between 0.1 and 20 by the box.
    connect(edtFrameWidth, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        change(QStringLiteral("线宽"), KeyFrameWidth, [&](const ObjectRef&, TemplateObject& o) {
            o.attributes.setNumber(QStringLiteral("Frame.Width"), width);
        });
    });
    connect(cbStretch, &QComboBox::activated, this, [this](int i) {
        change(QStringLiteral("图片显示"), KeyStretch,
               [&](const ObjectRef&, TemplateObject& o) { SetStretch(o, Stretch(i)); });
    });
    connectFlag(chkCenter, QStringLiteral("Center"), QStringLiteral("图片居中"), KeyCenter);
    // Both band editors check m_filling, since valueChanged also fires when refresh sets the
    // value.
    connect(edtBandHeight, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        if (!m_filling)
            m_doc->setBandHeight(m_doc->selectedBand(), mm, KeyBandHeight);
    });
    connect(edtRowsPerPage, &QSpinBox::valueChanged, this, [this](int rows) {
        if (!m_filling)
            m_doc->setRowsPerPage(m_doc->selectedBand(), rows, KeyRowsPerPage);
    });

    // Any document change or new selection refills the panel, including changes this panel made.
    connect(m_doc, &DesignDocument::changed, this, &DesignProperties::refresh);
    connect(m_doc, &DesignDocument::selectionChanged, this, &DesignProperties::refresh);
    refresh();
}

// A button whose click opens a menu of the palette; choosing an entry calls picked with that
// colour. picked is copied into each action's lambda, because the menu lives on after this call
// returns.
QToolButton* DesignProperties::colourButton(const std::function<void(const QColor&)>& picked)
{
    auto* button = new QToolButton(this);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(28, 14));
    auto* menu = new QMenu(button);
    for (const NamedColour& c : Colours) {
        const QColor colour = QColor::fromRgb(c.rgb);
        QAction* action = menu->addAction(swatch(colour), QString::fromUtf16(c.name));
        connect(action, &QAction::triggered, this, [picked, colour] { picked(colour); });
    }
    button->setMenu(menu);
    return button;
}

// The button shows the swatch with the palette name when the colour is in the palette, otherwise
// its hex code in capitals; an invalid colour reads as none.
void DesignProperties::showColour(QToolButton* button, const QColor& colour)
{
    button->setIcon(swatch(colour));
    QString name = colour.isValid() ? colour.name().toUpper() : QStringLiteral("无");
    for (const NamedColour& c : Colours) {
        if (colour.isValid() && colour.rgb() == QColor::fromRgb(c.rgb).rgb())
            name = QString::fromUtf16(c.name);
    }
    button->setText(name);
}

// The selected objects of the given kinds, in selection order; refs that resolve to nothing are
// left out.
QList<ObjectRef> DesignProperties::selectionOf(std::initializer_list<ObjectKind> kinds) const
{
    QList<ObjectRef> refs;
    for (const ObjectRef& ref : m_doc->selection()) {
        const TemplateObject* o = m_doc->object(ref);
        if (o && std::find(kinds.begin(), kinds.end(), o->kind()) != kinds.end())
            refs << ref;
    }
    return refs;
}

// Applies what to every selected object, whatever its kind; changeObjects keeps only the objects
// it changes, so a single step covers all that did.
void DesignProperties::change(const QString& text, int key, const DesignDocument::ObjectChange& what)
{
    if (m_filling)
        return;
    m_doc->changeObjects(m_doc->selection(), what, text, key);
}

// Only text objects take font changes. Each one starts from the font objectFont reports for it,
// not from its raw attributes, so the whole font is written back, and ParentFont is set to False
// along with it.
void DesignProperties::changeFont(int key, const std::function<void(report::FontSpec&)>& what)
{
    if (m_filling)
        return;
    m_doc->changeObjects(
        selectionOf({ObjectKind::Memo}),
        [&](const ObjectRef& ref, TemplateObject& o) {
            report::FontSpec f = m_doc->objectFont(ref);
            what(f);
            f.writeTo(o.attributes);
            o.attributes.set(QStringLiteral("ParentFont"), QStringLiteral("False"));
        },
        QStringLiteral("字体"), key);
}

// Sides start from the compiled style's current sides, so toggling one keeps the others; only text
// and picture objects are changed.
void DesignProperties::changeFrameSide(int bit, bool on)
{
    if (m_filling)
        return;
    m_doc->changeObjects(
        selectionOf({ObjectKind::Memo, ObjectKind::Picture}),
        [&](const ObjectRef& ref, TemplateObject& o) {
            int sides = report::CompileStyle(o, m_doc->objectFont(ref)).frameSides;
            sides = on ? sides | bit : sides & ~bit;
            o.attributes.setInteger(QStringLiteral("Frame.Typ"), sides);
        },
        QStringLiteral("边框"), KeyFrameSides);
}

// A list whose first entry is the format's default: choosing it takes the attribute away.
void DesignProperties::connectChoice(QComboBox* box, const QString& attribute, const char* const* values,
                                     const QString& text, int key)
{
    // Captured by value, since the connection outlives this call; the index picks values[i], and
    // index 0 removes the attribute.
    connect(box, &QComboBox::activated, this, [=, this](int i) {
        change(text, key, [&](const ObjectRef&, TemplateObject& o) {
            if (i == 0)
                o.attributes.remove(attribute);
            else
                o.attributes.set(attribute, QLatin1String(values[i]));
        });
    });
}

void DesignProperties::connectFlag(QCheckBox* box, const QString& attribute, const QString& text, int key)
{
    // The check box writes its attribute as True or False; nothing is removed.
    connect(box, &QCheckBox::toggled, this, [=, this](bool on) {
        change(text, key, [&](const ObjectRef&, TemplateObject& o) { o.attributes.setBoolean(attribute, on); });
    });
}

// Starts from the stored highlight style, or from the object's font style when none is stored, so
// the first toggle keeps the font's other bits: a bold text without a highlight style, toggled to
// italic, gets bold and italic.
void DesignProperties::changeHighlightStyle(int bit, bool on)
{
    if (m_filling)
        return;
    m_doc->changeObjects(
        selectionOf({ObjectKind::Memo}),
        [&](const ObjectRef& ref, TemplateObject& o) {
            int style = o.attributes.integer(u"Highlight.Font.Style", m_doc->objectFont(ref).style);
            style = on ? style | bit : style & ~bit;
            o.attributes.setInteger(QStringLiteral("Highlight.Font.Style"), style);
        },
        QStringLiteral("突出显示的样式"), KeyHighlightStyle);
}

// A band's flag: set as True, cleared by taking it away (False is the default).
void DesignProperties::setBandFlag(const QString& name, bool on, const QString& text)
{
    if (!m_filling)
        m_doc->setBandAttribute(m_doc->selectedBand(), name, on ? QStringLiteral("True") : QString(), text);
}

// Acts only with exactly one object selected and a trimmed name that differs from the current one.
// If the rename is refused, the field shows the old name again, set with m_filling on, and the
// document's message is shown when there is one.
void DesignProperties::renameObject()
{
    if (m_filling || m_doc->selection().size() != 1)
        return;
    const ObjectRef ref = m_doc->selection().first();
    const TemplateObject* o = m_doc->object(ref);
    if (!o || edtName->text().trimmed() == o->name())
        return;
    QString error;
    if (!m_doc->renameObject(ref, edtName->text(), &error)) {
        const QString old = o->name();
        m_filling = true;
        edtName->setText(old);
        m_filling = false;
        if (!error.isEmpty())
            ADOHelper::ShowHintBox(error);
    }
}

void DesignProperties::refresh()
{
    // m_filling stays set until the end, so every setValue, setChecked and setCurrentIndex below
    // is ignored by the handlers.
    m_filling = true;
    const QList<ObjectRef>& selection = m_doc->selection();
    const int band = m_doc->selectedBand();
    // With several objects selected, the fields show the first one's values, while changes go to
    // all of them.
    const TemplateObject* o = selection.isEmpty() ? nullptr : m_doc->object(selection.first());
    const ObjectKind kind = o ? o->kind() : ObjectKind::Unknown;

    // The object groups follow the first object's kind, the band group shows when a band is
    // selected, and the page group shows only when neither is.
    grpObject->setVisible(o != nullptr);
    grpText->setVisible(o && kind == ObjectKind::Memo);
    grpFrame->setVisible(o && kind != ObjectKind::Unknown);
    grpPicture->setVisible(o && kind == ObjectKind::Picture);
    grpBarcode->setVisible(o && kind == ObjectKind::Barcode);
    grpHighlight->setVisible(o && kind == ObjectKind::Memo);
    grpBand->setVisible(band >= 0);
    grpPage->setVisible(!o && band < 0);

    if (o) {
        const ObjectRef ref = selection.first();
        QString kindLine = kindText(*o);
        if (selection.size() > 1)
            kindLine += QStringLiteral("（共选中 %1 个对象）").arg(selection.size());
        lblKind->setText(kindLine);
        edtName->setText(o->name());
        // Only a single selected object can be renamed.
        edtName->setEnabled(selection.size() == 1);
        const QRectF r = o->rectMm();
        edtLeft->setValue(r.left());
        edtTop->setValue(r.top());
        edtWidth->setValue(r.width());
        edtHeight->setValue(r.height());
        btnEdit->setVisible(kind == ObjectKind::Memo || kind == ObjectKind::Picture);
        btnEdit->setText(kind == ObjectKind::Picture ? QStringLiteral("选择图片…")
                                                     : QStringLiteral("编辑文本…"));
        // A missing or unknown value shows the first entry, which is the default.
        cbShiftMode->setCurrentIndex(indexOf(ShiftModes, int(std::size(ShiftModes)), o->attributes.value(u"ShiftMode"), 0));
        cbAlign->setCurrentIndex(indexOf(BandAligns, int(std::size(BandAligns)), o->attributes.value(u"Align"), 0));

        // Values are shown as the compiled style resolves them, so defaults show even where no
        // attribute is set.
        const report::FontSpec font = m_doc->objectFont(ref);
        const report::ObjectStyle style = report::CompileStyle(*o, font);
        if (kind == ObjectKind::Memo) {
            cbFontName->setCurrentText(font.name);
            // Shows the pixel size whichever sign the stored height has.
            edtFontSize->setValue(font.height < 0 ? -font.height : font.height);
            chkBold->setChecked(font.style & report::FontSpec::Bold);
            chkItalic->setChecked(font.style & report::FontSpec::Italic);
            chkUnderline->setChecked(font.style & report::FontSpec::Underline);
            showColour(btnTextColor, font.color);
            cbHAlign->setCurrentIndex(indexOf(HAligns, 4, o->attributes.value(u"HAlign"), 0));
            cbVAlign->setCurrentIndex(indexOf(VAligns, 3, o->attributes.value(u"VAlign"), 0));
            chkWordWrap->setChecked(style.wordWrap);
            chkShrinkToFit->setChecked(style.shrinkToFit);
            // Degrees become the list index, so 270 gives 3.
            cbRotation->setCurrentIndex(style.rotation / 90);
            cbTextStretch->setCurrentIndex(int(style.stretch));
            chkAutoWidth->setChecked(o->attributes.boolean(u"AutoWidth", false));
            chkTextTags->setChecked(style.textTags);
            edtHighlight->setText(o->attributes.value(u"Highlight.Condition"));
            showColour(btnHighlightColor,
                       report::parseDelphiColor(o->attributes.value(u"Highlight.Font.Color"), font.color));
            showColour(btnHighlightFill, report::parseDelphiColor(o->attributes.value(u"Highlight.Color"), QColor()));
            const int lit = o->attributes.integer(u"Highlight.Font.Style", font.style);
            chkHighlightBold->setChecked(lit & report::FontSpec::Bold);
            chkHighlightItalic->setChecked(lit & report::FontSpec::Italic);
            chkHighlightUnderline->setChecked(lit & report::FontSpec::Underline);
        }
        if (kind == ObjectKind::Barcode) {
            // An unknown bar type gives -1, which leaves the list with no current item.
            cbBarType->setCurrentIndex(
                indexOf(BarTypes, int(std::size(BarTypes)), o->attributes.value(u"BarType"), -1));
            edtBarData->setText(o->attributes.value(u"Expression"));
            edtBarZoom->setValue(style.zoom);
            cbBarRotation->setCurrentIndex(style.rotation / 90);
            chkBarShowText->setChecked(style.showText);
        }
        // Lines and rectangles have no sides to pick: the group takes the line title and its first
        // row, the sides, is hidden, leaving width and colour.
        const bool framed = kind == ObjectKind::Memo || kind == ObjectKind::Picture || kind == ObjectKind::Barcode;
        grpFrame->setTitle(framed ? QStringLiteral("边框") : QStringLiteral("线条"));
        for (QCheckBox* c : {chkFrameLeft, chkFrameRight, chkFrameTop, chkFrameBottom})
            c->setVisible(framed);
        if (auto* f = qobject_cast<QFormLayout*>(grpFrame->layout()))
            f->setRowVisible(0, framed);
        chkFrameLeft->setChecked(style.frameSides & 1);
        chkFrameRight->setChecked(style.frameSides & 2);
        chkFrameTop->setChecked(style.frameSides & 4);
        chkFrameBottom->setChecked(style.frameSides & 8);
        // The width shows as 1 when the attribute is missing.
        edtFrameWidth->setValue(o->attributes.number(u"Frame.Width", 1));
        showColour(btnFrameColor, style.frameColor);
        if (kind == ObjectKind::Picture) {
            cbStretch->setCurrentIndex(StretchOf(*o));
            chkCenter->setChecked(o->attributes.boolean(u"Center", false));
        }
    }

    if (band >= 0) {
        const report::TemplateBand& b = m_doc->page().bands.at(band);
        lblBandName->setText(b.name());
        lblBandKind->setText(BandKindText(b));
        const QString data = b.dataSetName();
        lblDataSet->setText(data.isEmpty() ? QStringLiteral("无") : data);
        edtBandHeight->setValue(b.heightMm());
        // Rows per page is offered only for master data bands; keep together also for detail data
        // and group headers; the condition only for group headers.
        const bool lines = b.kind() == report::BandKind::MasterData;
        chkBandStretched->setChecked(b.attributes.boolean(u"Stretched", false));
        chkAllowSplit->setChecked(b.attributes.boolean(u"AllowSplit", false));
        const bool keeps = lines || b.kind() == report::BandKind::DetailData || b.kind() == report::BandKind::GroupHeader;
        chkKeepTogether->setVisible(keeps);
        chkKeepTogether->setChecked(b.attributes.boolean(u"KeepTogether", false));
        const bool group = b.kind() == report::BandKind::GroupHeader;
        lblCondition->setVisible(group);
        edtCondition->setVisible(group);
        edtCondition->setText(b.condition());
        lblRowsPerPage->setVisible(lines);
        edtRowsPerPage->setVisible(lines);
        lblRowsHint->setVisible(lines);
        if (lines) {
            const bool script = m_doc->scriptFixesRows();
            // The minimum is set before the value, so a previous band's minimum of 1 cannot raise
            // a 0 value. While the script fixes the row count, 0 is not offered, matching
            // setRowsPerPage's refusal of it.
            edtRowsPerPage->setMinimum(script ? 1 : 0);
            edtRowsPerPage->setValue(m_doc->rowsPerPage(band));
            lblRowsHint->setText(
                script ? QStringLiteral("每页打印这么多行明细，最后一页用空白行补齐。")
                       : QStringLiteral(
                             "每页打印这么多行明细，最后一页用空白行补齐；“不固定”时按明细行数打印。"));
        }
    }

    // With nothing selected, the page group shows the paper size, orientation and margins in
    // millimetres, followed by usage hints.
    if (!o && band < 0) {
        const report::TemplatePage& page = m_doc->page();
        const QSizeF paper = page.paperSizeMm();
        const report::PageMargins m = page.marginsMm();
        lblPage->setText(QStringLiteral("纸张：%1 × %2 mm，%3\n边距：左 %4，右 %5，上 %6，下 %7 mm\n\n"
                                        "单击对象选中它，按住 Shift 单击可多选，在空白处拖动可框选。\n"
                                        "单击区域的标题条选中区域；拖动区域的下边缘改变区域高度。\n"
                                        "双击对象编辑文字或图片。")
                             .arg(report::formatNumber(paper.width()), report::formatNumber(paper.height()),
                                  page.landscape() ? QStringLiteral("横向") : QStringLiteral("纵向"),
                                  report::formatNumber(m.left), report::formatNumber(m.right),
                                  report::formatNumber(m.top), report::formatNumber(m.bottom)));
    }
    // From here on the handlers act on widget changes again.
    m_filling = false;
}

} // namespace designer
