#pragma once

#include <QMainWindow>
#include <QStringList>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;
class TReceiptEditor;
class TReceiptList;

// "青川开票宝": the window of the session. Its menus and title-bar items
// open the other windows by their captions, it switches the skins, prints
// the receipt chosen in the list with the chosen template, and takes the
// backup when it closes. Between the menus and the bottom it holds the
// receipt editor over the receipt list, sharing the height by a splitter.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Menu bar with the title-bar items at its right end.
    QToolButton* btnCalculator = nullptr;
    QLabel* lblCurrentUser = nullptr;
    QMenu* mnSystem = nullptr;
    QMenu* mnBaseData = nullptr;
    QAction* mniPrintSetting = nullptr;
    QAction* mniTemplate = nullptr;
    QMenu* mnStat = nullptr;
    QMenu* mnSkin = nullptr;
    QMenu* mnHelp = nullptr;

    QSplitter* spltr1 = nullptr;
    TReceiptEditor* gbAdd = nullptr;
    TReceiptList* gbList = nullptr;

    // The template choice and the print buttons, in the list's bar.
    QComboBox* cbTemplate = nullptr;
    QToolButton* imgRefreshTemplate = nullptr;
    QPushButton* btnPreviewReceipt = nullptr; // image 5
    QPushButton* btnPrintReceipt = nullptr;   // image 2

    static inline const QString AppCaption = QStringLiteral("青川开票宝");
    static inline const QString NoCalculatorMessage =
        QStringLiteral("没有找到可用的计算器程序。\r\r请安装 gnome-calculator、kcalc、galculator、mate-calc "
                       "或 xcalc 之一。");

    // The template box's items before the folder has been read.
    static inline const QStringList StandardTemplates = {
        QStringLiteral("三等分（固定行数）"), QStringLiteral("三等分（自适应行数）"),
        QStringLiteral("二等分（固定行数）"), QStringLiteral("二等分（自适应行数）"),
        QStringLiteral("A4纸张（固定行数）"), QStringLiteral("A4纸张（自适应行数）"),
        QStringLiteral("三等分无明细")};

    // Operations of the window.
    // Lists the templates of Data/Template and selects the first.
    void BindTemplateComboBox();
    // Prints or previews the receipt of the list's current row with the chosen template.
    void PrintReceipt(bool Preview);
    // Rebuilds which menu entries are shown: only those whose window exists.
    void RefreshMenus();

    // Event handlers.
    void FormShow();
    void btnCalculatorClick();
    void imgRefreshTemplateClick();
    void cbTemplateChange(); // the user picked a template
    void mniSystemClick();
    void mniBaseDataClick();
    void mniStatClick();
    // 界面样式: the stored skin settings at creation, and a click on an item.
    void LoadSkinSettings();
    void mniSkinClick();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormResize();
    void BuildMenus();
    // The template box and the print buttons, placed in the list's bar.
    void BuildPrintControls(QWidget* parent);
    void PrintReceiptNO(const QString& receiptNO, bool preview);
    // The list ListedRowsAtStart receipts high, the editor the rest.
    void ShareEditorAndList();
    void DispatchMenu(QAction* action);

    QWidget* m_templateChoice = nullptr;
    QWidget* m_printButtons = nullptr;
    int m_storedWindowState = 0; // WindowState as last read or written
    QList<QAction*> m_windowActions;
};
