#include "maintenance/SkinManager.h"

#include "core/ConfigKeys.h"
#include "core/IniHelper.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QWidget>

#include <iterator>

namespace {

// The colours of one skin. Every skin fills the same sheet, so each of them
// covers every control of every window; `extra` adds what makes a skin its own.
struct Skin
{
    const char* caption;
    // Surfaces and text.
    const char* window;
    const char* panel;
    const char* text;
    const char* muted;
    const char* border;
    // The menu bar and the titles of group boxes.
    const char* chromeTop;
    const char* chromeBottom;
    const char* chromeText;
    const char* chromeHover;
    const char* titleBg;
    const char* titleText;
    // Focus, default button, progress.
    const char* accent;
    const char* accentText;
    const char* buttonTop;
    const char* buttonBottom;
    const char* buttonText;
    const char* buttonBorder;
    const char* buttonHoverTop;
    const char* buttonHoverBottom;
    const char* input;
    const char* inputBorder;
    // Grid headers and the selected cell or row (kept light with dark text, so
    // that it stands out on teal cells and on white ones alike).
    const char* headerTop;
    const char* headerBottom;
    const char* headerText;
    const char* headerLine;
    const char* selection;
    const char* selectionText;
    const char* menu;
    const char* menuText;
    const char* menuSelected;
    const char* menuSelectedText;
    const char* track;
    const char* handle;
    int radius;
    // The login window: its sky and the head band of its panel.
    const char* skyTop;
    const char* skyBottom;
    const char* bandStart;
    const char* bandEnd;
    const char* extra;
};

const Skin Skins[] = {
    {"Cold",
     "#e9eef2",
     "#f7f9fb",
     "#2b3a47",
     "#9aa7b2",
     "#b8c4ce",
     "#f6f9fb",
     "#d6e0e7",
     "#22384a",
     "#c0d2df",
     "#dde7ee",
     "#2f5573",
     "#4a7ea8",
     "#ffffff",
     "#fbfcfd",
     "#e1e8ee",
     "#2b3a47",
     "#a9b7c3",
     "#ffffff",
     "#d3e1eb",
     "#ffffff",
     "#b3c0cb",
     "#eef3f6",
     "#d2dde5",
     "#22384a",
     "#aebfcc",
     "#cfe3f5",
     "#14324a",
     "#f7f9fb",
     "#2b3a47",
     "#4a7ea8",
     "#ffffff",
     "#e4eaef",
     "#a9b9c6",
     1,
     "#2e4657",
     "#9db4c6",
     "#3d5a70",
     "#7aa0bd",
     "QMenuBar { border-bottom: 2px solid #9fb6c8; }"
     "QGroupBox { border-color: #aebfcc; }"
     "QGroupBox::title { border: 1px solid #b8c8d4; }"},
    {"Emerald",
     "#e6f1ec",
     "#f6fbf8",
     "#1d3a2f",
     "#93a89e",
     "#a9cbbb",
     "#178a65",
     "#0b5a41",
     "#ffffff",
     "#22a67c",
     "#0f6b4f",
     "#ffffff",
     "#10a37f",
     "#ffffff",
     "#f3fbf7",
     "#cfe9dd",
     "#11402f",
     "#7fb9a0",
     "#ffffff",
     "#bfe3d2",
     "#ffffff",
     "#9cc5b3",
     "#1b8a66",
     "#0f6b4f",
     "#ffffff",
     "#0a4f3a",
     "#ffe08a",
     "#2b2100",
     "#f6fbf8",
     "#1d3a2f",
     "#10a37f",
     "#ffffff",
     "#deeee6",
     "#7fb9a0",
     4,
     "#063b2b",
     "#1c9a72",
     "#0b5a41",
     "#18a078",
     "QGroupBox::title { border-radius: 9px; padding: 2px 14px; }"
     "QMenuBar { border-bottom: 2px solid #d4b84a; }"},
    {"Notes Leather", "#efe6d6", "#faf5ea", "#3b2a1e", "#a8998a", "#c7b091", "#7f4f2c", "#553017", "#f7e9d2",
     "#9a6640", "#6b4226", "#f7e9d2", "#b5651d", "#ffffff", "#f7ecd9", "#e1c9a4", "#3b2a1e", "#a77f55",
     "#fbf3e6", "#d9bb8e", "#fffdf8", "#c4aa86", "#8a5a36", "#6b4226", "#f7e9d2", "#4e2f1a", "#f3d27a",
     "#3b2a1e", "#faf5ea", "#3b2a1e", "#8a5a36", "#fff7ea", "#eadfcb", "#b89670", 6, "#3b2414", "#8a5a36",
     "#5a3319", "#9a6640",
     // Stitched seams along the leather.
     "QGroupBox { border: 2px dashed #c9a981; }"
     "QMenuBar { border-bottom: 2px dashed #d8b27f; }"
     "QHeaderView::section { border-bottom: 1px dashed #c9a06b; }"},
    {"Notes Sport",
     "#eceef1",
     "#fafbfc",
     "#23272e",
     "#9aa0a8",
     "#c5cad1",
     "#3a4049",
     "#23272e",
     "#f1f3f5",
     "#ff7a1a",
     "#2f343b",
     "#ffffff",
     "#ff7a1a",
     "#ffffff",
     "#ffffff",
     "#e2e5e9",
     "#23272e",
     "#a8aeb6",
     "#fff7f0",
     "#ffe1c8",
     "#ffffff",
     "#bfc5cc",
     "#474e58",
     "#2f343b",
     "#ffffff",
     "#1c1f24",
     "#ffb36b",
     "#1b1b1b",
     "#ffffff",
     "#23272e",
     "#ff7a1a",
     "#ffffff",
     "#e3e6ea",
     "#9aa2ad",
     3,
     "#1b1f24",
     "#4a525e",
     "#23272e",
     "#ff7a1a",
     "QMenuBar { border-bottom: 3px solid #ff7a1a; }"
     "QGroupBox::title { border-left: 4px solid #ff7a1a; }"},
    {"Notes Wood", "#f3ead8", "#fdf9f0", "#3e2c17", "#ab9c86", "#d3bd97", "#c08a4e", "#9c6a33", "#fffaf0",
     "#8a5a2a", "#f0dcb6", "#6b4518", "#c27c2c", "#ffffff", "#fdf6e8", "#ecd6ad", "#3e2c17", "#c29a62",
     "#fffaf0", "#e6c994", "#fffdf7", "#d0b68a", "#d9a866", "#b98345", "#2e1d08", "#9c6a33", "#fff0b3",
     "#3e2c17", "#fdf9f0", "#3e2c17", "#c27c2c", "#ffffff", "#efe3cb", "#c9a56f", 5, "#6b4518", "#d9a866",
     "#9c6a33", "#d19a55",
     // Light wood grain across the menu bar.
     "QMenuBar { background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 #b57f45, stop:0.18 #c9965a,"
     "  stop:0.33 #a8733b, stop:0.52 #c48d50, stop:0.7 #a26c35, stop:0.86 #c99659, stop:1 #ad773f);"
     "  border-bottom: 2px solid #7d5024; }"
     "QGroupBox::title { border: 1px solid #d3b27f; }"},
    {"Sapphire", "#e6edf7", "#f5f8fd", "#14264a", "#8e9bb3", "#a9bcdc", "#2458a6", "#0f3370", "#ffffff",
     "#3a72c6", "#0f3d7a", "#ffffff", "#2f6fd6", "#ffffff", "#f4f8ff", "#cddcf5", "#14264a", "#7e9ccc",
     "#ffffff", "#b9cff2", "#ffffff", "#9db3d8", "#3467b5", "#173f80", "#ffffff", "#0d2a5a", "#a8d4ff",
     "#0b1f3d", "#f5f8fd", "#14264a", "#2f6fd6", "#ffffff", "#dfe7f3", "#7e9ccc", 4, "#061a3d", "#2458a6",
     "#0f3370", "#2f6fd6",
     // Glossy: a light upper half over a deep lower half.
     "QMenuBar { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #5b8dd6, stop:0.5 #2458a6,"
     "  stop:0.51 #173f80, stop:1 #0f3370); }"
     "QHeaderView::section { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #4f80cc,"
     "  stop:0.5 #2f62b0, stop:0.51 #1d4a94, stop:1 #173f80); }"},
    {"The Frog", "#eef7e4", "#fbfef7", "#213a12", "#9db08e", "#b2d695", "#7acb3f", "#4c9a1f", "#ffffff",
     "#3b7a16", "#5fb52b", "#ffffff", "#58b32a", "#ffffff", "#f2fbe8", "#c9ec9f", "#1f4410", "#86c456",
     "#f8fff0", "#b6e585", "#ffffff", "#a9d386", "#6cc13a", "#4c9a1f", "#ffffff", "#3b7a16", "#fff27a",
     "#2a2a00", "#fbfef7", "#213a12", "#58b32a", "#ffffff", "#e6f2d9", "#8cc965", 10, "#1f5a0a", "#8fdc52",
     "#3b7a16", "#7acb3f",
     // Round and soft, like the frog.
     "QPushButton { border-radius: 13px; padding: 3px 18px; }"
     "QGroupBox { border: 2px solid #b2d695; }"
     "QGroupBox::title { border-radius: 11px; padding: 2px 14px; }"
     "QMenuBar::item { border-radius: 12px; }"},
    {"Ubuntu",
     "#f2f1f0",
     "#ffffff",
     "#3c3b37",
     "#aea79f",
     "#cdc8c2",
     "#5e2750",
     "#2c001e",
     "#ffffff",
     "#77216f",
     "#e95420",
     "#ffffff",
     "#e95420",
     "#ffffff",
     "#ffffff",
     "#ebe9e7",
     "#3c3b37",
     "#b6afa8",
     "#ffffff",
     "#f6ddd2",
     "#ffffff",
     "#c4bdb6",
     "#77216f",
     "#5e2750",
     "#ffffff",
     "#2c001e",
     "#f8b89c",
     "#2c001e",
     "#ffffff",
     "#3c3b37",
     "#e95420",
     "#ffffff",
     "#ebe9e7",
     "#aea79f",
     5,
     "#2c001e",
     "#77216f",
     "#5e2750",
     "#e95420",
     "QMenuBar { border-bottom: 2px solid #e95420; }"
     "QPushButton:default { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #f0743f,"
     "  stop:1 #e95420); color: #ffffff; }"},
    {"Vista", "#eef3f9", "#ffffff", "#1e2a36", "#9aa6b2", "#a7b7c9", "#4a5a6b", "#0d1620", "#ffffff",
     "#3f86c9", "#dbe8f6", "#1f4e79", "#3399ff", "#ffffff", "#f6f6f6", "#cfcfcf", "#000000", "#707070",
     "#eaf6fd", "#a7d9f5", "#ffffff", "#abadb3", "#fdfdfd", "#e4ebf3", "#1e2a36", "#c5d1de", "#cce8ff",
     "#0b2540", "#f5f7fa", "#1e2a36", "#d6e9fb", "#0b2540", "#eef1f4", "#b9c4cf", 3, "#0d1620", "#2f6f9f",
     "#1b2836", "#3f86c9",
     // Black glass over the window, glossy grey buttons that light up blue.
     "QMenuBar { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #5b6b7c, stop:0.48 #2c3a48,"
     "  stop:0.52 #101b26, stop:1 #1d2b39); }"
     "QPushButton { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #f6f6f6, stop:0.49 #e9e9e9,"
     "  stop:0.5 #dddddd, stop:1 #cfcfcf); }"
     "QPushButton:hover { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #eaf6fd,"
     "  stop:0.49 #d9f0fc, stop:0.5 #bee6fd, stop:1 #a7d9f5); border-color: #3c7fb1; }"
     "QMenu::item:selected { border: 1px solid #a8d2f5; }"},
    {"Wood", "#e9dcc5", "#f6eedf", "#2e1f12", "#a08f7a", "#b89a74", "#5a3a22", "#3a2414", "#f3e3c8",
     "#7a5232", "#4a2f1b", "#f3e3c8", "#c8893b", "#ffffff", "#eedcbf", "#cfae84", "#2e1f12", "#8a6a48",
     "#f6e8d0", "#dcbd92", "#fffaf1", "#b08f68", "#6b4529", "#4a2f1b", "#f3e3c8", "#2e1d10", "#f0c270",
     "#2e1f12", "#f6eedf", "#2e1f12", "#5a3a22", "#f3e3c8", "#e2d2b6", "#9c7a55", 2, "#24150b", "#6b4529",
     "#3a2414", "#7a5232",
     // Dark walnut grain.
     "QMenuBar { background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 #4a2f1b, stop:0.2 #5e3c22,"
     "  stop:0.35 #452b18, stop:0.55 #5a3a22, stop:0.75 #41291a, stop:1 #563720);"
     "  border-bottom: 2px solid #2e1d10; }"
     "QGroupBox { border: 2px solid #b89a74; }"},
};

// One sheet for every skin; @name@ stands for the skin's colour of that name.
const char* const SheetTemplate = R"(
QMainWindow, QDialog { background: @window@; }
QLabel, QCheckBox, QRadioButton { color: @text@; }
QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled { color: @muted@; }
QToolTip { background: @menu@; color: @menuText@; border: 1px solid @border@; padding: 4px; }

QMenuBar {
  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 @chromeTop@, stop:1 @chromeBottom@);
  color: @chromeText@; border: 0; padding: 1px 4px;
}
QMenuBar::item { background: transparent; color: @chromeText@; padding: 6px 14px; margin: 2px 1px;
  border-radius: @radius@px; }
QMenuBar::item:selected, QMenuBar::item:pressed { background: @chromeHover@; color: @chromeText@; }
QMenuBar QLabel, QMenuBar QToolButton { color: @chromeText@; background: transparent; border: 0; }
QMenuBar QToolButton { padding: 2px 8px; border-radius: @radius@px; }
QMenuBar QToolButton:hover { background: @chromeHover@; }

QMenu { background: @menu@; color: @menuText@; border: 1px solid @border@; padding: 4px; }
QMenu::item { padding: 6px 28px 6px 28px; border-radius: @smallRadius@px; }
QMenu::item:selected { background: @menuSelected@; color: @menuSelectedText@; }
QMenu::item:disabled { color: @muted@; }
QMenu::separator { height: 1px; background: @border@; margin: 4px 8px; }

QGroupBox { background: @panel@; border: 1px solid @border@; border-radius: @radius@px;
  margin-top: 14px; padding-top: 6px; font-weight: bold; color: @titleText@; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 10px;
  padding: 2px 10px; color: @titleText@; background: @titleBg@; border-radius: @radius@px; }

QPushButton {
  color: @buttonText@; border: 1px solid @buttonBorder@; border-radius: @radius@px;
  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 @buttonTop@, stop:1 @buttonBottom@);
  padding: 3px 14px; min-height: 24px; font-weight: normal;
}
QPushButton:hover { border-color: @accent@;
  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 @buttonHoverTop@, stop:1 @buttonHoverBottom@); }
QPushButton:pressed { background: @buttonBottom@; padding-top: 4px; }
QPushButton:default { border: 2px solid @accent@; }
QPushButton:disabled { color: @muted@; background: @panel@; border: 1px solid @border@; }
QToolButton:hover { border-radius: @smallRadius@px; }

QLineEdit, QComboBox, QDateEdit, QTimeEdit, QDateTimeEdit, QSpinBox, QDoubleSpinBox,
QPlainTextEdit, QTextEdit {
  background: @input@; color: @text@; border: 1px solid @inputBorder@; border-radius: @smallRadius@px;
  padding: 1px 4px; selection-background-color: @accent@; selection-color: @accentText@;
}
QLineEdit:focus, QComboBox:focus, QDateEdit:focus, QTimeEdit:focus, QDateTimeEdit:focus,
QSpinBox:focus, QDoubleSpinBox:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid @accent@; }
QLineEdit:disabled, QComboBox:disabled, QDateEdit:disabled, QTimeEdit:disabled, QSpinBox:disabled,
QDoubleSpinBox:disabled { background: @panel@; color: @muted@; }
QComboBox::drop-down { border: 0; width: 20px; }
QComboBox QAbstractItemView { background: @input@; color: @text@; border: 1px solid @border@;
  selection-background-color: @menuSelected@; selection-color: @menuSelectedText@; }

QTabWidget::pane { border: 1px solid @border@; background: @panel@; border-radius: @radius@px; top: -1px; }
QTabBar::tab { background: @buttonBottom@; color: @buttonText@; border: 1px solid @border@;
  border-bottom: 0; padding: 6px 16px; margin-right: 2px;
  border-top-left-radius: @radius@px; border-top-right-radius: @radius@px; }
QTabBar::tab:selected { background: @panel@; color: @titleText@; border-top: 3px solid @accent@; }
QTabBar::tab:hover:!selected { background: @buttonHoverBottom@; }

QTableView, QTreeView, QListView { background: @input@; color: @text@; gridline-color: @border@;
  selection-background-color: @selection@; selection-color: @selectionText@; }
@grid@

QScrollBar:vertical { background: @track@; width: 14px; margin: 0; border: 0; }
QScrollBar:horizontal { background: @track@; height: 14px; margin: 0; border: 0; }
QScrollBar::handle:vertical { background: @handle@; min-height: 28px; border-radius: 4px; margin: 2px 3px; }
QScrollBar::handle:horizontal { background: @handle@; min-width: 28px; border-radius: 4px; margin: 3px 2px; }
QScrollBar::handle:hover { background: @accent@; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: 0; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QProgressBar { border: 1px solid @border@; border-radius: @smallRadius@px; background: @input@;
  color: @text@; text-align: center; min-height: 18px; }
QProgressBar::chunk { background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 @chromeTop@, stop:1 @accent@);
  border-radius: @smallRadius@px; }

QSplitter::handle:vertical { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 @window@,
  stop:0.42 @border@, stop:0.58 @border@, stop:1 @window@); }
QSplitter::handle:horizontal { background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 @window@,
  stop:0.42 @border@, stop:0.58 @border@, stop:1 @window@); }

TfrmLogin { qproperty-skyTop: @skyTop@; qproperty-skyBottom: @skyBottom@; }
TLoginPanel { qproperty-bandStart: @bandStart@; qproperty-bandEnd: @bandEnd@; }
TPictureButton { qproperty-accent: @bandEnd@; }
TLoginPanel QLabel { color: @text@; }
TLoginPanel QLineEdit, TLoginPanel QComboBox { border: 1px solid @inputBorder@; border-radius: 6px;
  padding: 2px 10px; background: @input@; }
TLoginPanel QLineEdit:focus, TLoginPanel QComboBox:focus { border: 2px solid @accent@; }
)";

// What a grid's own sheet gets: the skin's header and selection, while its
// cells keep their own colours.
const char* const GridTemplate = R"(
QHeaderView::section {
  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 @headerTop@, stop:1 @headerBottom@);
  color: @headerText@; border: 0; border-right: 1px solid @headerLine@; border-bottom: 1px solid @headerLine@;
  padding: 0 4px; font-weight: bold;
}
QTableCornerButton::section { background: @headerBottom@; border: 0; }
QTableView, QTreeView, QListView { selection-background-color: @selection@; selection-color: @selectionText@; }
QTableView::item:selected, QTreeView::item:selected, QListView::item:selected { background: @selection@;
  color: @selectionText@; }
)";

const Skin* findSkin(const QString& caption)
{
    for (const Skin& skin : Skins) {
        if (caption == QLatin1String(skin.caption))
            return &skin;
    }
    return nullptr;
}

QString fill(const char* templ, const Skin& s)
{
    QString sheet = QString::fromUtf8(templ);
    const std::pair<const char*, QString> values[] = {
        {"window", QLatin1String(s.window)},
        {"panel", QLatin1String(s.panel)},
        {"text", QLatin1String(s.text)},
        {"muted", QLatin1String(s.muted)},
        {"border", QLatin1String(s.border)},
        {"chromeTop", QLatin1String(s.chromeTop)},
        {"chromeBottom", QLatin1String(s.chromeBottom)},
        {"chromeText", QLatin1String(s.chromeText)},
        {"chromeHover", QLatin1String(s.chromeHover)},
        {"titleBg", QLatin1String(s.titleBg)},
        {"titleText", QLatin1String(s.titleText)},
        {"accent", QLatin1String(s.accent)},
        {"accentText", QLatin1String(s.accentText)},
        {"buttonTop", QLatin1String(s.buttonTop)},
        {"buttonBottom", QLatin1String(s.buttonBottom)},
        {"buttonText", QLatin1String(s.buttonText)},
        {"buttonBorder", QLatin1String(s.buttonBorder)},
        {"buttonHoverTop", QLatin1String(s.buttonHoverTop)},
        {"buttonHoverBottom", QLatin1String(s.buttonHoverBottom)},
        {"input", QLatin1String(s.input)},
        {"inputBorder", QLatin1String(s.inputBorder)},
        {"headerTop", QLatin1String(s.headerTop)},
        {"headerBottom", QLatin1String(s.headerBottom)},
        {"headerText", QLatin1String(s.headerText)},
        {"headerLine", QLatin1String(s.headerLine)},
        {"selection", QLatin1String(s.selection)},
        {"selectionText", QLatin1String(s.selectionText)},
        {"menu", QLatin1String(s.menu)},
        {"menuText", QLatin1String(s.menuText)},
        {"menuSelected", QLatin1String(s.menuSelected)},
        {"menuSelectedText", QLatin1String(s.menuSelectedText)},
        {"track", QLatin1String(s.track)},
        {"handle", QLatin1String(s.handle)},
        {"radius", QString::number(s.radius)},
        {"smallRadius", QString::number(qMin(s.radius, 4))},
        {"skyTop", QLatin1String(s.skyTop)},
        {"skyBottom", QLatin1String(s.skyBottom)},
        {"bandStart", QLatin1String(s.bandStart)},
        {"bandEnd", QLatin1String(s.bandEnd)},
    };
    for (const auto& [name, value] : values)
        sheet.replace(QLatin1Char('@') + QLatin1String(name) + QLatin1Char('@'), value);
    return sheet;
}

QPalette paletteOf(const Skin& s, const QPalette& plain)
{
    QPalette p = plain;
    const QColor window(QLatin1String(s.window));
    const QColor text(QLatin1String(s.text));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, QColor(QLatin1String(s.input)));
        p.setColor(group, QPalette::AlternateBase, QColor(QLatin1String(s.panel)));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, QColor(QLatin1String(s.buttonBottom)));
        p.setColor(group, QPalette::ButtonText, QColor(QLatin1String(s.buttonText)));
        p.setColor(group, QPalette::Highlight, QColor(QLatin1String(s.accent)));
        p.setColor(group, QPalette::HighlightedText, QColor(QLatin1String(s.accentText)));
        p.setColor(group, QPalette::ToolTipBase, QColor(QLatin1String(s.menu)));
        p.setColor(group, QPalette::ToolTipText, QColor(QLatin1String(s.menuText)));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(QLatin1String(s.muted)));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(QLatin1String(s.muted)));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(QLatin1String(s.muted)));
    return p;
}

// Widgets whose own sheet is a small touch of their own (a coloured message
// line, a white box): the skin leaves them as they are.
bool isLeaf(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QProgressBar*>(w);
}

const char* const OwnSheetProperty = "kpbOwnStyleSheet";
const char* const SetSheetProperty = "kpbSkinStyleSheet";

} // namespace

SkinManager& SkinManager::Instance()
{
    static SkinManager* manager = new SkinManager();
    return *manager;
}

const QStringList& SkinManager::SkinCaptions()
{
    static const QStringList captions = [] {
        QStringList list;
        for (const Skin& skin : Skins)
            list << QString::fromLatin1(skin.caption);
        return list;
    }();
    return captions;
}

QString SkinManager::StyleSheet(const QString& caption)
{
    const Skin* skin = findSkin(caption);
    if (!skin)
        return QString();
    QString sheet = fill(SheetTemplate, *skin);
    sheet.replace(QStringLiteral("@grid@"), fill(GridTemplate, *skin));
    return sheet + QString::fromUtf8(skin->extra);
}

QString SkinManager::GridStyleSheet(const QString& caption)
{
    const Skin* skin = findSkin(caption);
    if (!skin)
        return QString();
    // A skin's own header look (its extra rules for sections) belongs to the grids too.
    QString extra;
    for (const QString& rule : QString::fromUtf8(skin->extra).split(QLatin1Char('}'), Qt::SkipEmptyParts)) {
        if (rule.trimmed().startsWith(QLatin1String("QHeaderView")))
            extra += rule + QLatin1Char('}');
    }
    return fill(GridTemplate, *skin) + extra;
}

void SkinManager::setActive(bool active)
{
    m_active = active;
    Apply();
}

void SkinManager::setSkinName(const QString& name)
{
    m_skinName = name;
    QString caption = name;
    if (caption.endsWith(InternalSuffix))
        caption.chop(InternalSuffix.size());
    if (findSkin(caption))
        m_look = caption;
    Apply();
}

void SkinManager::ApplyStoredSettings()
{
    m_active = IniHelper::Read(ConfigKeys::ActiveSkin);
    setSkinName(IniHelper::Read(ConfigKeys::Skin) + InternalSuffix);
}

void SkinManager::Apply()
{
    const QString look = shownSkin();
    const QString sheet = StyleSheet(look);
    if (!m_engaged && sheet.isEmpty())
        return; // nothing was ever skinned: the plain look stands as it is
    if (m_engaged && sheet == m_sheet)
        return;
    if (!m_engaged) {
        m_engaged = true;
        m_plainPalette = QApplication::palette();
        qApp->installEventFilter(this);
    }
    m_sheet = sheet;
    m_gridSheet = GridStyleSheet(look);
    const Skin* skin = findSkin(look);
    QApplication::setPalette(skin ? paletteOf(*skin, m_plainPalette) : m_plainPalette);
    qApp->setStyleSheet(m_sheet);
    const QList<QWidget*> widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets)
        ApplyTo(widget);
}

void SkinManager::ApplyTo(QWidget* widget)
{
    const QString current = widget->styleSheet();
    const QVariant set = widget->property(SetSheetProperty);
    // The window's own sheet: what it set itself, unless it is still the one
    // the skin composed last time.
    const QString own =
        set.isValid() && set.toString() == current ? widget->property(OwnSheetProperty).toString() : current;
    if (own.isEmpty() && !set.isValid())
        return;

    QString wanted = own;
    if (!m_sheet.isEmpty() && !own.isEmpty()) {
        if (qobject_cast<QAbstractItemView*>(widget))
            wanted = own + QLatin1Char('\n') + m_gridSheet;
        else if (widget->isWindow() || !isLeaf(widget))
            wanted = own + QLatin1Char('\n') + m_sheet;
    }
    widget->setProperty(OwnSheetProperty, own);
    widget->setProperty(SetSheetProperty, wanted);
    if (wanted != current)
        widget->setStyleSheet(wanted);
}

void SkinManager::ApplyToTree(QWidget* window)
{
    ApplyTo(window);
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children)
        ApplyTo(child);
}

bool SkinManager::eventFilter(QObject* watched, QEvent* event)
{
    // Windows made after the skin was chosen get it when they first show.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow())
            ApplyToTree(widget);
        else
            ApplyTo(widget);
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

namespace SkinMenu {

namespace {
QString captionOf(const QAction* item)
{
    QString text = item->text();
    return text.remove(QLatin1Char('&'));
}
} // namespace

QList<QAction*> Fill(QMenu* menu)
{
    QList<QAction*> items;
    QAction* active = menu->addAction(ActiveSkinCaption);
    active->setObjectName(QStringLiteral("mniActiveSkin"));
    items << active << menu->addSeparator();
    for (const QString& caption : SkinManager::SkinCaptions())
        items << menu->addAction(caption);
    for (QAction* item : std::as_const(items))
        item->setCheckable(!item->isSeparator());
    return items;
}

void LoadSkinSettings(QMenu* menu)
{
    SkinManager& manager = SkinManager::Instance();
    const QList<QAction*> items = menu->actions();
    const bool active = IniHelper::Read(ConfigKeys::ActiveSkin);
    manager.setActive(active);
    if (!items.isEmpty())
        items.first()->setChecked(active);
    const QString name = IniHelper::Read(ConfigKeys::Skin);
    manager.setSkinName(name + SkinManager::InternalSuffix);
    // Marks are only set here, never cleared.
    for (QAction* item : items) {
        if (captionOf(item) == name)
            item->setChecked(true);
    }
}

void ItemClicked(QMenu* menu, QAction* item)
{
    if (!item)
        return;
    SkinManager& manager = SkinManager::Instance();
    const QString caption = captionOf(item);
    if (caption == ActiveSkinCaption) {
        const bool active = item->isChecked();
        manager.setActive(active);
        IniHelper::Write(ConfigKeys::ActiveSkin, active);
        return;
    }
    const QList<QAction*> items = menu->actions();
    for (int i = 1; i < items.size(); ++i)
        items.at(i)->setChecked(false);
    IniHelper::Write(ConfigKeys::Skin, caption);
    manager.setSkinName(caption + SkinManager::InternalSuffix);
    item->setChecked(true);
}

} // namespace SkinMenu
