#pragma once

#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QWidget;

// Paints every window of the program with the chosen skin: one style sheet
// for the application, added after the windows' own sheets so that the skin
// decides the shared looks (menus, buttons, boxes, group boxes, tabs, grid
// headers and selections, the login panel) while a window's particular
// touches (the red total, teal grid cells with white text) stay. Switched
// off, every window has its own plain look on the Fusion style again.
class SkinManager : public QObject
{
    Q_OBJECT
public:
    static SkinManager& Instance();

    // The ten skins, in the order of the menu.
    static const QStringList& SkinCaptions();
    // The skin manager addresses a skin by its caption with this suffix.
    static inline const QString InternalSuffix = QStringLiteral(" (internal)");
    static inline const QString DesignTimeSkin = QStringLiteral("Notes Sport (internal)");

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // A name the manager does not know is kept as the name, and the look
    // shown stays what it was.
    void setSkinName(const QString& name);
    QString skinName() const { return m_skinName; }
    // Caption of the skin on the screen; empty when skinning is off.
    QString shownSkin() const { return m_active ? m_look : QString(); }

    // Both settings as stored, for the windows shown before the main window.
    void ApplyStoredSettings();

    // The complete sheet of a skin, and the part added to a grid's own sheet;
    // empty text for a caption that names no skin.
    static QString StyleSheet(const QString& caption);
    static QString GridStyleSheet(const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SkinManager() = default;
    void Apply();
    void ApplyTo(QWidget* widget);
    void ApplyToTree(QWidget* window);

    bool m_active = true;
    QString m_skinName = DesignTimeSkin;
    QString m_look = DesignTimeSkin.chopped(InternalSuffix.size());
    bool m_engaged = false; // something was ever applied: windows shown later need the same
    QString m_sheet;        // of the look on the screen; empty when plain
    QString m_gridSheet;
    QPalette m_plainPalette;
};

// The menu 界面样式 of the main window: "美化界面", a separator and the ten
// skins, every item but the separator flipping its own check mark.
namespace SkinMenu {

inline const QString ActiveSkinCaption = QStringLiteral("美化界面");

// Adds the items and returns them (the separator included), in order.
QList<QAction*> Fill(QMenu* menu);
// Applies the stored settings and sets the check marks they call for.
void LoadSkinSettings(QMenu* menu);
// The click on an item, after the menu flipped its check mark.
void ItemClicked(QMenu* menu, QAction* item);

} // namespace SkinMenu
