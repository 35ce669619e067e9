/*
 * Themes the whole application from a fixed table of named skins. fill puts a skin's colour
 * strings into a shared sheet template; StyleSheet adds the grid part and the skin's extra rules,
 * and GridStyleSheet builds the smaller sheet for item views. Apply, reached through setActive,
 * setSkinName or ApplyStoredSettings, sets the application palette and sheet. ApplyTo then adds
 * the skin to each widget that has a sheet of its own, recording both texts in dynamic properties
 * so a later pass can tell its own composition from a sheet the widget replaced. Once engaged, an
 * application event filter treats windows shown later the same way. The SkinMenu functions build
 * the skin menu, restore its marks from the settings and store each choice.
 */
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
    // The name shown in the menu and stored in the settings. findSkin matches it exactly, case
    // included.
    const char* caption;
    // Surfaces and text.
    const char* window;
    // Fills group boxes, tab panes and disabled inputs, and serves as the palette's AlternateBase.
    const char* panel;
    // Text of labels, check boxes, inputs and views, and the palette's WindowText and Text.
    const char* text;
    // Text of disabled labels, menu items, buttons and inputs, also used in the Disabled palette
    // group.
    const char* muted;
    // Outlines of menus, group boxes, tabs, tooltips and progress bars, the grid lines of views,
    // and the middle band of splitter handles.
    const char* border;
    // The menu bar and the titles of group boxes.
    const char* chromeTop;
    // Lower stop of the menu bar gradient; the upper stop also starts the progress chunk gradient.
    const char* chromeBottom;
    // Text of the menu bar, its items, and labels or tool buttons placed on the bar.
    const char* chromeText;
    // Background of a selected or pressed menu bar item and of a hovered tool button on the bar.
    const char* chromeHover;
    // Background of a group box title.
    const char* titleBg;
    // Group box text and title colour; group boxes also draw their text bold.
    const char* titleText;
    // Focus, default button, progress.
    const char* accent;
    // Selected text in inputs and the palette's HighlightedText, drawn over the accent colour.
    const char* accentText;
    // Upper stop of the resting button gradient.
    const char* buttonTop;
    // Lower stop of the button gradient, the fill of a pressed button and of unselected tabs, and
    // the palette's Button.
    const char* buttonBottom;
    // Text of buttons and unselected tabs, and the palette's ButtonText.
    const char* buttonText;
    // Border of a resting button; hover switches it to the accent.
    const char* buttonBorder;
    // Gradient of a hovered button; its lower stop also fills a hovered unselected tab.
    const char* buttonHoverTop;
    const char* buttonHoverBottom;
    // Fill of inputs, item views, combo popups and the progress bar, and the palette's Base.
    const char* input;
    // Border of inputs, including those on the login panel.
    const char* inputBorder;
    // Grid headers and the selected cell or row (kept light with dark text, so
    // that it stands out on teal cells and on white ones alike).
    const char* headerTop;
    // Lower stop of the header gradient; it also fills the corner button of tables.
    const char* headerBottom;
    // Header text. Its lightness also chooses light or dark sort arrows in fill.
    const char* headerText;
    // Right and bottom lines that separate header sections.
    const char* headerLine;
    // Selected cells and rows. It is set in the application sheet and again in each grid's own
    // sheet.
    const char* selection;
    const char* selectionText;
    // Fill of popup menus and tooltips, and the palette's ToolTipBase.
    const char* menu;
    // Text of menus and tooltips, and the palette's ToolTipText.
    const char* menuText;
    // Highlighted menu item, and the selection inside combo box popups.
    const char* menuSelected;
    const char* menuSelectedText;
    // Scroll bar groove.
    const char* track;
    // Scroll bar handle at rest; on hover it takes the accent.
    const char* handle;
    // Corner radius in pixels for bar items, group boxes, buttons and tabs. fill also derives a
    // capped radius for smaller parts.
    int radius;
    // The login window: its sky and the head band of its panel.
    const char* skyTop;
    // The sky colours reach the login window through qproperty rules rather than plain colour
    // rules.
    const char* skyBottom;
    // Start of the login panel's band, set through a qproperty rule.
    const char* bandStart;
    // End of the band; it is also the accent of picture buttons.
    const char* bandEnd;
    // Rules appended after the filled sheet, so they come after template rules for the same
    // selectors. Only their QHeaderView rules also reach the grids' own sheets.
    const char* extra;
};

// clang-format off
const Skin Skins[] = {
    {.caption = "Cold",
     .window = "#e9eef2", .panel = "#f7f9fb", .text = "#2b3a47", .muted = "#9aa7b2", .border = "#b8c4ce",
     .chromeTop = "#f6f9fb", .chromeBottom = "#d6e0e7", .chromeText = "#22384a", .chromeHover = "#c0d2df",
     .titleBg = "#dde7ee", .titleText = "#2f5573", .accent = "#4a7ea8", .accentText = "#ffffff",
     .buttonTop = "#fbfcfd", .buttonBottom = "#e1e8ee", .buttonText = "#2b3a47", .buttonBorder = "#a9b7c3",
     .buttonHoverTop = "#ffffff", .buttonHoverBottom = "#d3e1eb", .input = "#ffffff", .inputBorder = "#b3c0cb",
     .headerTop = "#eef3f6", .headerBottom = "#d2dde5", .headerText = "#22384a", .headerLine = "#aebfcc",
     .selection = "#cfe3f5", .selectionText = "#14324a", .menu = "#f7f9fb", .menuText = "#2b3a47",
     .menuSelected = "#4a7ea8", .menuSelectedText = "#ffffff", .track = "#e4eaef", .handle = "#a9b9c6",
     .radius = 1, .skyTop = "#2e4657", .skyBottom = "#9db4c6", .bandStart = "#3d5a70", .bandEnd = "#7aa0bd",
     .extra = "QMenuBar { border-bottom: 2px solid #9fb6c8; }"
              "QGroupBox { border-color: #aebfcc; }"
              "QGroupBox::title { border: 1px solid #b8c8d4; }"},
    {.caption = "Emerald",
     .window = "#e6f1ec", .panel = "#f6fbf8", .text = "#1d3a2f", .muted = "#93a89e", .border = "#a9cbbb",
     .chromeTop = "#178a65", .chromeBottom = "#0b5a41", .chromeText = "#ffffff", .chromeHover = "#22a67c",
     .titleBg = "#0f6b4f", .titleText = "#ffffff", .accent = "#10a37f", .accentText = "#ffffff",
     .buttonTop = "#f3fbf7", .buttonBottom = "#cfe9dd", .buttonText = "#11402f", .buttonBorder = "#7fb9a0",
     .buttonHoverTop = "#ffffff", .buttonHoverBottom = "#bfe3d2", .input = "#ffffff", .inputBorder = "#9cc5b3",
     .headerTop = "#1b8a66", .headerBottom = "#0f6b4f", .headerText = "#ffffff", .headerLine = "#0a4f3a",
     .selection = "#ffe08a", .selectionText = "#2b2100", .menu = "#f6fbf8", .menuText = "#1d3a2f",
     .menuSelected = "#10a37f", .menuSelectedText = "#ffffff", .track = "#deeee6", .handle = "#7fb9a0",
     .radius = 4, .skyTop = "#063b2b", .skyBottom = "#1c9a72", .bandStart = "#0b5a41", .bandEnd = "#18a078",
     .extra = "QGroupBox::title { border-radius: 9px; padding: 2px 14px; }"
              "QMenuBar { border-bottom: 2px solid #d4b84a; }"},
    {.caption = "Notes Leather",
     .window = "#efe6d6", .panel = "#faf5ea", .text = "#3b2a1e", .muted = "#a8998a", .border = "#c7b091",
     .chromeTop = "#7f4f2c", .chromeBottom = "#553017", .chromeText = "#f7e9d2", .chromeHover = "#9a6640",
     .titleBg = "#6b4226", .titleText = "#f7e9d2", .accent = "#b5651d", .accentText = "#ffffff",
     .buttonTop = "#f7ecd9", .buttonBottom = "#e1c9a4", .buttonText = "#3b2a1e", .buttonBorder = "#a77f55",
     .buttonHoverTop = "#fbf3e6", .buttonHoverBottom = "#d9bb8e", .input = "#fffdf8", .inputBorder = "#c4aa86",
     .headerTop = "#8a5a36", .headerBottom = "#6b4226", .headerText = "#f7e9d2", .headerLine = "#4e2f1a",
     .selection = "#f3d27a", .selectionText = "#3b2a1e", .menu = "#faf5ea", .menuText = "#3b2a1e",
     .menuSelected = "#8a5a36", .menuSelectedText = "#fff7ea", .track = "#eadfcb", .handle = "#b89670",
     .radius = 6, .skyTop = "#3b2414", .skyBottom = "#8a5a36", .bandStart = "#5a3319", .bandEnd = "#9a6640",
     // Stitched seams along the leather.
     .extra = "QGroupBox { border: 2px dashed #c9a981; }"
              "QMenuBar { border-bottom: 2px dashed #d8b27f; }"
              "QHeaderView::section { border-bottom: 1px dashed #c9a06b; }"},
    {.caption = "Notes Sport",
     .window = "#eceef1", .panel = "#fafbfc", .text = "#23272e", .muted = "#9aa0a8", .border = "#c5cad1",
     .chromeTop = "#3a4049", .chromeBottom = "#23272e", .chromeText = "#f1f3f5", .chromeHover = "#ff7a1a",
     .titleBg = "#2f343b", .titleText = "#ffffff", .accent = "#ff7a1a", .accentText = "#ffffff",
     .buttonTop = "#ffffff", .buttonBottom = "#e2e5e9", .buttonText = "#23272e", .buttonBorder = "#a8aeb6",
     .buttonHoverTop = "#fff7f0", .buttonHoverBottom = "#ffe1c8", .input = "#ffffff", .inputBorder = "#bfc5cc",
     .headerTop = "#474e58", .headerBottom = "#2f343b", .headerText = "#ffffff", .headerLine = "#1c1f24",
     .selection = "#ffb36b", .selectionText = "#1b1b1b", .menu = "#ffffff", .menuText = "#23272e",
     .menuSelected = "#ff7a1a", .menuSelectedText = "#ffffff", .track = "#e3e6ea", .handle = "#9aa2ad",
     .radius = 3, .skyTop = "#1b1f24", .skyBottom = "#4a525e", .bandStart = "#23272e", .bandEnd = "#ff7a1a",
     .extra = "QMenuBar { border-bottom: 3px solid #ff7a1a; }"
              "QGroupBox::title { border-left: 4px solid #ff7a1a; }"},
    {.caption = "Notes Wood",
     .window = "#f3ead8", .panel = "#fdf9f0", .text = "#3e2c17", .muted = "#ab9c86", .border = "#d3bd97",
     .chromeTop = "#c08a4e", .chromeBottom = "#9c6a33", .chromeText = "#fffaf0", .chromeHover = "#8a5a2a",
     .titleBg = "#f0dcb6", .titleText = "#6b4518", .accent = "#c27c2c", .accentText = "#ffffff",
     .buttonTop = "#fdf6e8", .buttonBottom = "#ecd6ad", .buttonText = "#3e2c17", .buttonBorder = "#c29a62",
     .buttonHoverTop = "#fffaf0", .buttonHoverBottom = "#e6c994", .input = "#fffdf7", .inputBorder = "#d0b68a",
     .headerTop = "#d9a866", .headerBottom = "#b98345", .headerText = "#2e1d08", .headerLine = "#9c6a33",
     .selection = "#fff0b3", .selectionText = "#3e2c17", .menu = "#fdf9f0", .menuText = "#3e2c17",
     .menuSelected = "#c27c2c", .menuSelectedText = "#ffffff", .track = "#efe3cb", .handle = "#c9a56f",
     .radius = 5, .skyTop = "#6b4518", .skyBottom = "#d9a866", .bandStart = "#9c6a33", .bandEnd = "#d19a55",
     // Light wood grain across the menu bar.
     .extra = "QMenuBar { background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 #b57f45, stop:0.18 #c9965a,"
              "  stop:0.33 #a8733b, stop:0.52 #c48d50, stop:0.7 #a26c35, stop:0.86 #c99659, stop:1 #ad773f);"
              "  border-bottom: 2px solid #7d5024; }"
              "QGroupBox::title { border: 1px solid #d3b27f; }"},
    {.caption = "Sapphire",
     .window = "#e6edf7", .panel = "#f5f8fd", .text = "#14264a", .muted = "#8e9bb3", .border = "#a9bcdc",
     .chromeTop = "#2458a6", .chromeBottom = "#0f3370", .chromeText = "#ffffff", .chromeHover = "#3a72c6",
     .titleBg = "#0f3d7a", .titleText = "#ffffff", .accent = "#2f6fd6", .accentText = "#ffffff",
     .buttonTop = "#f4f8ff", .buttonBottom = "#cddcf5", .buttonText = "#14264a", .buttonBorder = "#7e9ccc",
     .buttonHoverTop = "#ffffff", .buttonHoverBottom = "#b9cff2", .input = "#ffffff", .inputBorder = "#9db3d8",
     .headerTop = "#3467b5", .headerBottom = "#173f80", .headerText = "#ffffff", .headerLine = "#0d2a5a",
     .selection = "#a8d4ff", .selectionText = "#0b1f3d", .menu = "#f5f8fd", .menuText = "#14264a",
     .menuSelected = "#2f6fd6", .menuSelectedText = "#ffffff", .track = "#dfe7f3", .handle = "#7e9ccc",
     .radius = 4, .skyTop = "#061a3d", .skyBottom = "#2458a6", .bandStart = "#0f3370", .bandEnd = "#2f6fd6",
     // Glossy: a light upper half over a deep lower half.
     .extra = "QMenuBar { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #5b8dd6, stop:0.5 #2458a6,"
              "  stop:0.51 #173f80, stop:1 #0f3370); }"
              "QHeaderView::section { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #4f80cc,"
              "  stop:0.5 #2f62b0, stop:0.51 #1d4a94, stop:1 #173f80); }"},
    {.caption = "The Frog",
     .window = "#eef7e4", .panel = "#fbfef7", .text = "#213a12", .muted = "#9db08e", .border = "#b2d695",
     .chromeTop = "#7acb3f", .chromeBottom = "#4c9a1f", .chromeText = "#ffffff", .chromeHover = "#3b7a16",
     .titleBg = "#3f8a1c", .titleText = "#ffffff", .accent = "#58b32a", .accentText = "#ffffff",
     .buttonTop = "#f2fbe8", .buttonBottom = "#c9ec9f", .buttonText = "#1f4410", .buttonBorder = "#86c456",
     .buttonHoverTop = "#f8fff0", .buttonHoverBottom = "#b6e585", .input = "#ffffff", .inputBorder = "#a9d386",
     .headerTop = "#6cc13a", .headerBottom = "#4c9a1f", .headerText = "#ffffff", .headerLine = "#3b7a16",
     .selection = "#fff27a", .selectionText = "#2a2a00", .menu = "#fbfef7", .menuText = "#213a12",
     .menuSelected = "#58b32a", .menuSelectedText = "#ffffff", .track = "#e6f2d9", .handle = "#8cc965",
     .radius = 10, .skyTop = "#1f5a0a", .skyBottom = "#8fdc52", .bandStart = "#3b7a16", .bandEnd = "#7acb3f",
     // Round and soft, like the frog.
     .extra = "QPushButton { border-radius: 13px; padding: 3px 18px; }"
              "QGroupBox { border: 2px solid #b2d695; }"
              "QGroupBox::title { border-radius: 11px; padding: 2px 14px; }"
              "QMenuBar::item { border-radius: 12px; }"},
    {.caption = "Ubuntu",
     .window = "#f2f1f0", .panel = "#ffffff", .text = "#3c3b37", .muted = "#aea79f", .border = "#cdc8c2",
     .chromeTop = "#5e2750", .chromeBottom = "#2c001e", .chromeText = "#ffffff", .chromeHover = "#77216f",
     .titleBg = "#e95420", .titleText = "#ffffff", .accent = "#e95420", .accentText = "#ffffff",
     .buttonTop = "#ffffff", .buttonBottom = "#ebe9e7", .buttonText = "#3c3b37", .buttonBorder = "#b6afa8",
     .buttonHoverTop = "#ffffff", .buttonHoverBottom = "#f6ddd2", .input = "#ffffff", .inputBorder = "#c4bdb6",
     .headerTop = "#77216f", .headerBottom = "#5e2750", .headerText = "#ffffff", .headerLine = "#2c001e",
     .selection = "#f8b89c", .selectionText = "#2c001e", .menu = "#ffffff", .menuText = "#3c3b37",
     .menuSelected = "#e95420", .menuSelectedText = "#ffffff", .track = "#ebe9e7", .handle = "#aea79f",
     .radius = 5, .skyTop = "#2c001e", .skyBottom = "#77216f", .bandStart = "#5e2750", .bandEnd = "#e95420",
     .extra = "QMenuBar { border-bottom: 2px solid #e95420; }"
              "QPushButton:default { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #f0743f,"
              "  stop:1 #e95420); color: #ffffff; }"},
    {.caption = "Vista",
     .window = "#eef3f9", .panel = "#ffffff", .text = "#1e2a36", .muted = "#9aa6b2", .border = "#a7b7c9",
     .chromeTop = "#4a5a6b", .chromeBottom = "#0d1620", .chromeText = "#ffffff", .chromeHover = "#3f86c9",
     .titleBg = "#dbe8f6", .titleText = "#1f4e79", .accent = "#3399ff", .accentText = "#ffffff",
     .buttonTop = "#f6f6f6", .buttonBottom = "#cfcfcf", .buttonText = "#000000", .buttonBorder = "#707070",
     .buttonHoverTop = "#eaf6fd", .buttonHoverBottom = "#a7d9f5", .input = "#ffffff", .inputBorder = "#abadb3",
     .headerTop = "#fdfdfd", .headerBottom = "#e4ebf3", .headerText = "#1e2a36", .headerLine = "#c5d1de",
     .selection = "#cce8ff", .selectionText = "#0b2540", .menu = "#f5f7fa", .menuText = "#1e2a36",
     .menuSelected = "#d6e9fb", .menuSelectedText = "#0b2540", .track = "#eef1f4", .handle = "#b9c4cf",
     .radius = 3, .skyTop = "#0d1620", .skyBottom = "#2f6f9f", .bandStart = "#1b2836", .bandEnd = "#3f86c9",
     // Black glass over the window, glossy grey buttons that light up blue.
     .extra = "QMenuBar { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #5b6b7c, stop:0.48 #2c3a48,"
              "  stop:0.52 #101b26, stop:1 #1d2b39); }"
              "QPushButton { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #f6f6f6, stop:0.49 #e9e9e9,"
              "  stop:0.5 #dddddd, stop:1 #cfcfcf); }"
              "QPushButton:hover { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #eaf6fd,"
              "  stop:0.49 #d9f0fc, stop:0.5 #bee6fd, stop:1 #a7d9f5); border-color: #3c7fb1; }"
              "QMenu::item:selected { border: 1px solid #a8d2f5; }"},
    {.caption = "Wood",
     .window = "#e9dcc5", .panel = "#f6eedf", .text = "#2e1f12", .muted = "#a08f7a", .border = "#b89a74",
     .chromeTop = "#5a3a22", .chromeBottom = "#3a2414", .chromeText = "#f3e3c8", .chromeHover = "#7a5232",
     .titleBg = "#4a2f1b", .titleText = "#f3e3c8", .accent = "#c8893b", .accentText = "#ffffff",
     .buttonTop = "#eedcbf", .buttonBottom = "#cfae84", .buttonText = "#2e1f12", .buttonBorder = "#8a6a48",
     .buttonHoverTop = "#f6e8d0", .buttonHoverBottom = "#dcbd92", .input = "#fffaf1", .inputBorder = "#b08f68",
     .headerTop = "#6b4529", .headerBottom = "#4a2f1b", .headerText = "#f3e3c8", .headerLine = "#2e1d10",
     .selection = "#f0c270", .selectionText = "#2e1f12", .menu = "#f6eedf", .menuText = "#2e1f12",
     .menuSelected = "#5a3a22", .menuSelectedText = "#f3e3c8", .track = "#e2d2b6", .handle = "#9c7a55",
     .radius = 2, .skyTop = "#24150b", .skyBottom = "#6b4529", .bandStart = "#3a2414", .bandEnd = "#7a5232",
     // Dark walnut grain.
     .extra = "QMenuBar { background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 #4a2f1b, stop:0.2 #5e3c22,"
              "  stop:0.35 #452b18, stop:0.55 #5a3a22, stop:0.75 #41291a, stop:1 #563720);"
              "  border-bottom: 2px solid #2e1d10; }"
              "QGroupBox { border: 2px solid #b89a74; }"},
};
// clang-format on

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
QComboBox::drop-down, QDateEdit::drop-down, QDateTimeEdit::drop-down { subcontrol-origin: padding;
  subcontrol-position: center right; width: 20px; border: 0; }
QComboBox::down-arrow, QDateEdit::down-arrow, QDateTimeEdit::down-arrow {
  image: url(:/skins/arrow-down-dark.svg); width: 10px; height: 10px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; width: 16px;
  border: 0; background: transparent; }
QAbstractSpinBox::up-button { subcontrol-position: top right; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; }
QAbstractSpinBox::up-arrow { image: url(:/skins/arrow-up-dark.svg); width: 8px; height: 8px; }
QAbstractSpinBox::down-arrow { image: url(:/skins/arrow-down-dark.svg); width: 8px; height: 8px; }
QComboBox QAbstractItemView { background: @input@; color: @text@; border: 1px solid @border@;
  selection-background-color: @menuSelected@; selection-color: @menuSelectedText@; }

QLabel#lblHelp { background: @panel@; color: @text@; border: 1px solid @border@;
  border-left: 5px solid @accent@; }

QTabWidget::pane { border: 1px solid @border@; background: @panel@; border-radius: @radius@px; top: -1px; }
QTabBar::tab { background: @buttonBottom@; color: @buttonText@; border: 1px solid @border@;
  border-bottom: 0; padding: 6px 16px; margin-right: 2px;
  border-top-left-radius: @radius@px; border-top-right-radius: @radius@px; }
QTabBar::tab:selected { background: @panel@; color: @text@; border-top: 3px solid @accent@; }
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
/* A descending sort is the "up" indicator; the arrows point the way the plain look does. */
QHeaderView::down-arrow { image: url(:/skins/arrow-up-@headerTone@.svg); width: 9px; height: 9px; }
QHeaderView::up-arrow { image: url(:/skins/arrow-down-@headerTone@.svg); width: 9px; height: 9px; }
QTableView, QTreeView, QListView { selection-background-color: @selection@; selection-color: @selectionText@; }
QTableView::item:selected, QTreeView::item:selected, QListView::item:selected { background: @selection@;
  color: @selectionText@; }
)";

// An unknown or empty caption gives null, which every caller treats as no skin.
const Skin* findSkin(const QString& caption)
{
    for (const Skin& skin : Skins) {
        if (caption == QLatin1String(skin.caption))
            return &skin;
    }
    return nullptr;
}

// Replaces every @name@ token with the skin's value. The @ on both sides keeps names apart, so
// @text@ never touches @chromeText@. A token with no entry, @grid@ in the main template, is left
// for StyleSheet.
QString fill(const char* templ, const Skin& s)
{
    QString sheet = QString::fromUtf8(templ);
    // Two values are derived. smallRadius caps radius at 4: 10 gives 4, and 1 stays 1. headerTone
    // compares the header text's lightness, which runs from 0 to 255, with 128: white text gives
    // 255, so the arrow images come from the light set.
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
        // Arrows drawn on the header: light ones on a dark header.
        {"headerTone", QColor(QLatin1String(s.headerText)).lightness() > 128 ? QStringLiteral("light")
                                                                             : QStringLiteral("dark")},
    };
    // Each replace covers every occurrence of the token in the sheet.
    for (const auto& [name, value] : values)
        sheet.replace(QLatin1Char('@') + QLatin1String(name) + QLatin1Char('@'), value);
    return sheet;
}

// Starts from the plain palette, so roles left unset keep their colours. Active and Inactive
// match, so focus does not change the look. Disabled changes only window and text roles.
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
    // qobject_cast accepts subclasses too, so every button, date edit or spin box counts as a
    // leaf.
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QProgressBar*>(w);
}

// Dynamic property with the widget's own sheet, without the skin's part.
const char* const OwnSheetProperty = "kpbOwnStyleSheet";
// Dynamic property with the exact sheet ApplyTo last set, so a later pass can tell whether the
// widget has replaced it.
const char* const SetSheetProperty = "kpbSkinStyleSheet";

} // namespace

// The arrows of the skinned boxes and headers live in the library's resources.
static void initSkinResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the
    // anonymous one.
    Q_INIT_RESOURCE(skins);
}

SkinManager& SkinManager::Instance()
{
    // Built on first use after the resources are registered. The manager is never deleted, so it
    // outlives every window.
    static SkinManager* manager = [] {
        initSkinResources();
        return new SkinManager();
    }();
    return *manager;
}

// Captions in the order of the Skins table, built once.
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

// The grid sheet is inserted at @grid@ within the main sheet, and the extra rules come last. An
// unknown caption yields an empty sheet, which Apply reads as no skin.
QString SkinManager::StyleSheet(const QString& caption)
{
    const Skin* skin = findSkin(caption);
    if (!skin)
        return QString();
    QString sheet = fill(SheetTemplate, *skin);
    sheet.replace(QStringLiteral("@grid@"), fill(GridTemplate, *skin));
    return sheet + QString::fromUtf8(skin->extra);
}

// Example: for an extra holding a menu bar rule and a header section rule, only the header rule
// joins the grid sheet.
QString SkinManager::GridStyleSheet(const QString& caption)
{
    const Skin* skin = findSkin(caption);
    if (!skin)
        return QString();
    // A skin's own header look (its extra rules for sections) belongs to the grids too.
    QString extra;
    // Splitting on closing braces relies on each extra rule being one flat block. The brace is put
    // back on kept rules, and SkipEmptyParts drops the empty piece after the last brace.
    for (const QString& rule : QString::fromUtf8(skin->extra).split(QLatin1Char('}'), Qt::SkipEmptyParts)) {
        if (rule.trimmed().startsWith(QLatin1String("QHeaderView")))
            extra += rule + QLatin1Char('}');
    }
    return fill(GridTemplate, *skin) + extra;
}

// Each change reapplies at once.
void SkinManager::setActive(bool active)
{
    m_active = active;
    Apply();
}

// The full name is kept as given. The look changes only when the name, with InternalSuffix
// removed, is a known caption, so an unknown name keeps the previous look.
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

// m_active is set without applying, so the Apply inside setSkinName is the single pass and sees
// both settings.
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
    // Once engaged, a pass producing the same sheet does nothing, for example choosing the current
    // skin again.
    if (m_engaged && sheet == m_sheet)
        return;
    // The plain palette is saved before it is ever changed, so a later pass without a skin can
    // restore it. The filter is installed only once.
    if (!m_engaged) {
        m_engaged = true;
        m_plainPalette = QApplication::palette();
        qApp->installEventFilter(this);
    }
    m_sheet = sheet;
    m_gridSheet = GridStyleSheet(look);
    const Skin* skin = findSkin(look);
    // Without a skin the saved plain palette comes back.
    QApplication::setPalette(skin ? paletteOf(*skin, m_plainPalette) : m_plainPalette);
    // The application sheet styles widgets without a sheet of their own. Those with one are
    // handled by ApplyTo below.
    qApp->setStyleSheet(m_sheet);
    // Every existing widget is revisited, so own sheets gain or lose the skin's part.
    const QList<QWidget*> widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets)
        ApplyTo(widget);
}

void SkinManager::ApplyTo(QWidget* widget)
{
    // The two properties recorded by the last pass are compared with the sheet the widget has now.
    const QString current = widget->styleSheet();
    const QVariant set = widget->property(SetSheetProperty);
    // The window's own sheet: what it set itself, unless it is still the one
    // the skin composed last time.
    const QString own =
        set.isValid() && set.toString() == current ? widget->property(OwnSheetProperty).toString() : current;
    // A widget that never had a sheet and was never composed is left to the application sheet.
    if (own.isEmpty() && !set.isValid())
        return;

    // Leaf widgets, and every widget while there is no skin, keep just their own sheet. Item views
    // get the grid sheet, so their cells keep their colours. Windows and containers get the full
    // sheet after their own. Example: a dialog with its own font rule becomes that rule, a
    // newline, then the skin sheet.
    QString wanted = own;
    if (!m_sheet.isEmpty() && !own.isEmpty()) {
        if (qobject_cast<QAbstractItemView*>(widget))
            wanted = own + QLatin1Char('\n') + m_gridSheet;
        else if (widget->isWindow() || !isLeaf(widget))
            wanted = own + QLatin1Char('\n') + m_sheet;
    }
    // Both properties are written even when nothing is appended, so the next pass can see whether
    // the widget replaced its sheet in between.
    widget->setProperty(OwnSheetProperty, own);
    widget->setProperty(SetSheetProperty, wanted);
    // An unchanged sheet is not set again, which spares a restyle.
    if (wanted != current)
        widget->setStyleSheet(wanted);
}

// The window first, then all of its descendants, since findChildren searches recursively.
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
        // Installed on the application, so Show events of every widget pass here. A window gets
        // its whole tree, because its children may have set sheets before it showed. A widget
        // shown later inside a window gets only itself.
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow())
            ApplyToTree(widget);
        else
            ApplyTo(widget);
    }
    // Events are never consumed.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

namespace SkinMenu {

namespace {
QString captionOf(const QAction* item)
{
    // Drops & mnemonic markers from the action text, so it compares with the plain caption and the
    // stored name.
    QString text = item->text();
    return text.remove(QLatin1Char('&'));
}
} // namespace

// Builds the layout the other functions rely on: the toggle first, a separator, then one item per
// skin in table order. The separator is returned too but is not made checkable.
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

// Assumes the layout Fill builds, with the toggle as the first action. setActive and setSkinName
// each call Apply, so loading can restyle twice.
void LoadSkinSettings(QMenu* menu)
{
    SkinManager& manager = SkinManager::Instance();
    const QList<QAction*> items = menu->actions();
    const bool active = IniHelper::Read(ConfigKeys::ActiveSkin);
    manager.setActive(active);
    if (!items.isEmpty())
        items.first()->setChecked(active);
    const QString name = IniHelper::Read(ConfigKeys::Skin);
    // The stored name is bare. The suffix is added for the manager, as in ApplyStoredSettings and
    // ItemClicked.
    manager.setSkinName(name + SkinManager::InternalSuffix);
    // Marks are only set here, never cleared.
    for (QAction* item : items) {
        // Any action whose text, without markers, equals the stored name gets marked.
        if (captionOf(item) == name)
            item->setChecked(true);
    }
}

void ItemClicked(QMenu* menu, QAction* item)
{
    // A null action does nothing.
    if (!item)
        return;
    SkinManager& manager = SkinManager::Instance();
    const QString caption = captionOf(item);
    if (caption == ActiveSkinCaption) {
        // A checkable action has already toggled when it is clicked, so isChecked holds the new
        // state, which is applied and then stored.
        const bool active = item->isChecked();
        manager.setActive(active);
        IniHelper::Write(ConfigKeys::ActiveSkin, active);
        return;
    }
    const QList<QAction*> items = menu->actions();
    // Starts at index 1, so the toggle keeps its mark while the skin items act as a radio group.
    // The separator is not checkable and is unaffected.
    for (int i = 1; i < items.size(); ++i)
        items.at(i)->setChecked(false);
    // The bare caption is stored, and the manager gets it with the suffix.
    IniHelper::Write(ConfigKeys::Skin, caption);
    manager.setSkinName(caption + SkinManager::InternalSuffix);
    // The mark is set last, after the loop has cleared it along with the others.
    item->setChecked(true);
}

} // namespace SkinMenu
