#include "printing/ufrmPreview.h"

#include "core/ADOHelper.h"
#include "core/Icons.h"
#include "core/PlainText.h"
#include "core/UiSeam.h"
#include "printing/PreviewPages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Gap = TPreviewPages::Gap;
const QList<double> ZoomSteps = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
constexpr int ItemFitWidth = 0;
constexpr int ItemFitPage = 1;

} // namespace

TfrmPreview::TfrmPreview(std::shared_ptr<const PagedDocument> document,
                         const DocumentOutput::PrintOptions& printOptions, const QString& documentName,
                         QWidget* parent)
    : QDialog(parent), m_document(std::move(document)), m_printOptions(printOptions),
      m_documentName(documentName)
{
    setWindowTitle(Caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setModal(true);
    buildWindow();
    QSize size(1040, 720);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.92);
    resize(size);
    updateStatus();
}

TfrmPreview::~TfrmPreview() = default;

void TfrmPreview::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlTools"));
    bar->setStyleSheet(QStringLiteral("#pnlTools { background: #f3f6f8; border-bottom: 1px solid #cfd8df; }"
                                      "QToolButton { padding: 3px 6px; }"));
    auto* tools = new QHBoxLayout(bar);
    tools->setContentsMargins(8, 4, 8, 4);
    tools->setSpacing(4);
    auto button = [&](const QString& text, const QIcon& icon, const QString& tip) {
        auto* b = new QToolButton(bar);
        b->setText(text);
        b->setIcon(icon);
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setToolTip(tip);
        tools->addWidget(b);
        return b;
    };
    QStyle* st = style();
    btnPrint =
        button(QStringLiteral("打印"), Icons::Make(Icons::Kind::Print), QStringLiteral("打印 (Ctrl+P)"));
    btnSavePdf = button(QStringLiteral("保存为 PDF"), Icons::Make(Icons::Kind::Save),
                        QStringLiteral("保存为 PDF (Ctrl+S)"));
    tools->addSpacing(14);
    btnZoomOut = button(QStringLiteral("缩小"), QIcon(), QStringLiteral("缩小 (Ctrl+-)"));
    cbZoom = new QComboBox(bar);
    cbZoom->addItem(QStringLiteral("适合宽度"));
    cbZoom->addItem(QStringLiteral("整页"));
    for (double step : ZoomSteps)
        cbZoom->addItem(QStringLiteral("%1%").arg(std::lround(step * 100)), step);
    cbZoom->setToolTip(QStringLiteral("缩放（Ctrl + 滚轮）"));
    tools->addWidget(cbZoom);
    btnZoomIn = button(QStringLiteral("放大"), QIcon(), QStringLiteral("放大 (Ctrl++)"));
    tools->addSpacing(14);
    btnFirst =
        button(QString(), st->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("第一页 (Home)"));
    btnPrior =
        button(QString(), st->standardIcon(QStyle::SP_MediaSeekBackward), QStringLiteral("上一页 (PgUp)"));
    edtPage = new QSpinBox(bar);
    // No pages: "0 / 0", not page 1 of none.
    edtPage->setRange(std::min(1, m_document->pageCount()), m_document->pageCount());
    edtPage->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edtPage->setAlignment(Qt::AlignCenter);
    edtPage->setFixedWidth(48);
    tools->addWidget(edtPage);
    lblPageCount = new QLabel(QStringLiteral("/ %1").arg(m_document->pageCount()), bar);
    tools->addWidget(lblPageCount);
    btnNext =
        button(QString(), st->standardIcon(QStyle::SP_MediaSeekForward), QStringLiteral("下一页 (PgDn)"));
    btnLast =
        button(QString(), st->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("最后一页 (End)"));
    tools->addStretch(1);
    btnClose = button(QStringLiteral("关闭"), Icons::Make(Icons::Kind::Close), QStringLiteral("关闭 (Esc)"));
    layout->addWidget(bar);

    scrPages = new QScrollArea(this);
    scrPages->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrPages->setFrameShape(QFrame::NoFrame);
    scrPages->setBackgroundRole(QPalette::Dark);
    scrPages->setStyleSheet(QStringLiteral("QScrollArea { background: #8a96a3; }"));
    m_pages = new TPreviewPages(*m_document, scrPages);
    scrPages->setWidget(m_pages);
    scrPages->viewport()->installEventFilter(this);
    layout->addWidget(scrPages, 1);

    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("pnlStatus"));
    status->setStyleSheet(
        QStringLiteral("#pnlStatus { background: #f3f6f8; border-top: 1px solid #cfd8df; }"));
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(10, 3, 10, 3);
    lblStatus = new QLabel(status);
    lblStatus->setTextFormat(Qt::PlainText);
    lblWarnings = new QLabel(status);
    lblWarnings->setTextFormat(Qt::PlainText);
    lblWarnings->setStyleSheet(QStringLiteral("color: #9a3412;"));
    statusLayout->addWidget(lblStatus);
    statusLayout->addSpacing(20);
    statusLayout->addWidget(lblWarnings, 1);
    layout->addWidget(status);

    connect(btnPrint, &QToolButton::clicked, this, &TfrmPreview::btnPrintClick);
    connect(btnSavePdf, &QToolButton::clicked, this, &TfrmPreview::btnSavePdfClick);
    connect(btnZoomIn, &QToolButton::clicked, this, [this] { zoomBy(1); });
    connect(btnZoomOut, &QToolButton::clicked, this, [this] { zoomBy(-1); });
    connect(cbZoom, &QComboBox::activated, this, [this](int index) {
        if (index == ItemFitWidth)
            fitWidth();
        else if (index == ItemFitPage)
            fitPage();
        else
            setZoom(cbZoom->itemData(index).toDouble());
    });
    connect(btnFirst, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(btnPrior, &QToolButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(btnNext, &QToolButton::clicked, this, [this] { showPage(currentPage() + 1); });
    connect(btnLast, &QToolButton::clicked, this, [this] { showPage(m_document->pageCount() - 1); });
    connect(edtPage, &QSpinBox::editingFinished, this, [this] { showPage(edtPage->value() - 1); });
    connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(scrPages->verticalScrollBar(), &QScrollBar::valueChanged, this, &TfrmPreview::updateStatus);

    const bool any = m_document->pageCount() > 0;
    for (QWidget* w :
         {static_cast<QWidget*>(btnPrint), static_cast<QWidget*>(btnSavePdf), static_cast<QWidget*>(btnFirst),
          static_cast<QWidget*>(btnPrior), static_cast<QWidget*>(btnNext), static_cast<QWidget*>(btnLast),
          static_cast<QWidget*>(edtPage)})
        w->setEnabled(any);
}

void TfrmPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_fitWidthPending) {
        m_fitWidthPending = false;
        fitWidth();
    }
}

double TfrmPreview::zoom() const
{
    return m_pages->zoom();
}

void TfrmPreview::setZoom(double zoom)
{
    const int page = currentPage();
    m_pages->setZoom(zoom);
    int index = -1;
    for (int i = 0; i < ZoomSteps.size(); ++i) {
        if (std::fabs(ZoomSteps.at(i) - m_pages->zoom()) < 1e-6)
            index = i + 2;
    }
    if (index >= 0)
        cbZoom->setCurrentIndex(index);
    showPage(page);
    updateStatus();
}

void TfrmPreview::zoomBy(int direction)
{
    const double now = zoom();
    double next = now;
    if (direction > 0) {
        for (double step : ZoomSteps) {
            if (step > now + 1e-6) {
                next = step;
                break;
            }
        }
    } else {
        for (auto it = ZoomSteps.crbegin(); it != ZoomSteps.crend(); ++it) {
            if (*it < now - 1e-6) {
                next = *it;
                break;
            }
        }
    }
    setZoom(next);
}

void TfrmPreview::fitWidth()
{
    double widest = 0;
    for (int i = 0; i < m_document->pageCount(); ++i)
        widest = std::max(widest, m_document->pageSizeMm(i).width());
    if (widest <= 0)
        return;
    const double available = scrPages->viewport()->width() - 2 * Gap - 4;
    setZoom(available / (widest * logicalDpiX() / 25.4));
    cbZoom->setCurrentIndex(ItemFitWidth);
}

void TfrmPreview::fitPage()
{
    if (m_document->pageCount() == 0)
        return;
    const QSizeF mm = m_document->pageSizeMm(currentPage());
    const double perMm = logicalDpiX() / 25.4;
    const double byWidth = (scrPages->viewport()->width() - 2 * Gap - 4) / (mm.width() * perMm);
    const double byHeight = (scrPages->viewport()->height() - 2 * Gap - 4) / (mm.height() * perMm);
    setZoom(std::min(byWidth, byHeight));
    cbZoom->setCurrentIndex(ItemFitPage);
}

int TfrmPreview::currentPage() const
{
    if (m_document->pageCount() == 0)
        return 0;
    const int y = scrPages->verticalScrollBar()->value() + scrPages->viewport()->height() / 3;
    return m_pages->pageAt(y);
}

void TfrmPreview::showPage(int page)
{
    if (m_document->pageCount() == 0)
        return;
    page = std::clamp(page, 0, m_document->pageCount() - 1);
    scrPages->verticalScrollBar()->setValue(m_pages->pageRect(page).top() - Gap / 2);
    updateStatus();
}

void TfrmPreview::setNote(const QString& note)
{
    m_note = note;
    updateStatus();
}

void TfrmPreview::updateStatus()
{
    const int pages = m_document->pageCount();
    QStringList parts;
    if (pages > 0)
        parts << QStringLiteral("第 %1 页，共 %2 页").arg(currentPage() + 1).arg(pages);
    else
        parts << QStringLiteral("没有可打印的页");
    parts << QStringLiteral("缩放 %1%").arg(std::lround(zoom() * 100));
    if (!m_saved.isEmpty())
        parts << m_saved;
    lblStatus->setText(parts.join(QStringLiteral("    ")));
    if (pages > 0) {
        const QSignalBlocker quiet(edtPage);
        edtPage->setValue(currentPage() + 1);
    }

    QStringList notes;
    if (!m_note.isEmpty())
        notes << m_note;
    notes << m_document->warnings();
    if (notes.isEmpty()) {
        lblWarnings->clear();
        lblWarnings->setToolTip(QString());
    } else {
        lblWarnings->setText(notes.size() == 1
                                 ? notes.first()
                                 : QStringLiteral("提示 %1 条：%2 …").arg(notes.size()).arg(notes.first()));
        lblWarnings->setToolTip(PlainText::ToolTip(notes.join(QLatin1Char('\n'))));
    }
}

bool TfrmPreview::PrintDocument(QWidget* parent, const PagedDocument& document,
                                const DocumentOutput::PrintOptions& options, const QString& documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    DocumentOutput::PreparePrinter(printer, document);
    // The copies of the settings are the dialog's starting value.
    printer.setCopyCount(std::max(1, options.copies));
    if (!Ui().choosePrinter(parent, &printer))
        return false;
    DocumentOutput::PrintOptions chosen = options;
    chosen.copies = 1; // the printer's copy count now says it
    QString error;
    if (!DocumentOutput::Print(document, printer, chosen, &error)) {
        ADOHelper::ShowErrorBox(error);
        return false;
    }
    return true;
}

void TfrmPreview::btnPrintClick()
{
    if (m_document->pageCount() > 0)
        PrintDocument(this, *m_document, m_printOptions, m_documentName);
}

void TfrmPreview::btnSavePdfClick()
{
    if (m_document->pageCount() == 0)
        return;
    QString name = m_documentName;
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\s]+")), QStringLiteral("_"));
    const QString suggested = QDir::home().filePath(name + QStringLiteral(".pdf"));
    QString path = Ui().chooseSaveFile(this, QStringLiteral("保存为 PDF"), suggested,
                                       QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    if (!DocumentOutput::WritePdf(*m_document, path, &error)) {
        ADOHelper::ShowErrorBox(error);
        return;
    }
    m_saved = QStringLiteral("已保存为 %1").arg(QDir::toNativeSeparators(path));
    updateStatus();
}

bool TfrmPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrPages->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            zoomBy(wheel->angleDelta().y() > 0 ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPreview::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(currentPage() + 1);
        return;
    case Qt::Key_PageUp:
        showPage(currentPage() - 1);
        return;
    case Qt::Key_Home:
        showPage(0);
        return;
    case Qt::Key_End:
        showPage(m_document->pageCount() - 1);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (ctrl) {
            zoomBy(1);
            return;
        }
        break;
    case Qt::Key_Minus:
        if (ctrl) {
            zoomBy(-1);
            return;
        }
        break;
    case Qt::Key_P:
        if (ctrl) {
            btnPrintClick();
            return;
        }
        break;
    case Qt::Key_S:
        if (ctrl) {
            btnSavePdfClick();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}
