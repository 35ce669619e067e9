#pragma once

#include "core/SecondaryForm.h"

class QLabel;
class QPushButton;
class QTableWidget;

// "修改收据模板": the templates of Data/Template; a double-click opens the
// designer on one of them. The list is built when the window is made and
// again only by "刷新模板列表".
class TfrmTemplate : public TSecondaryForm
{
    Q_OBJECT
public:
    explicit TfrmTemplate(QWidget* parent = nullptr);

    static inline const QString Caption = QStringLiteral("修改收据模板");
    static inline const QString MenuCaption = QStringLiteral("打印模板");
    static inline const QString Instructions =
        QStringLiteral("双击下面需要修改的收据模板，即可打开模板设计器。\n"
                       "移动模块：选择模块，然后按住Ctrl + 上/下/左/右4个箭头\n"
                       "修改模块：双击模块，弹出编辑框");

    QLabel* lbl4 = nullptr;
    QPushButton* btnOpenFolder = nullptr;
    QPushButton* btnRefresh = nullptr;
    QTableWidget* sg = nullptr;

    void InitGrid();
    void BindTemplateGrid();
    void btnOpenFolderClick();
    void btnRefreshClick();
    // Opens the designer on the template of the grid's current row, when there is one.
    void sgDblClick();
    // The designer over one template file, modal. A file that is not a
    // template is reported and nothing opens.
    void OpenTemplate(const QString& file);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormResize();
};
