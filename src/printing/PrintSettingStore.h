#pragma once

#include <QString>

#include <optional>

// The one settings row of tb_PrintSetting (id 1): what the printed receipt
// shows besides the receipt itself. The row is delivered with the store and
// never inserted by the program.
namespace PrintSettingStore {

struct Row
{
    QString logo;   // path of the logo picture; the picture stays in its file
    QString qrCode; // path of the QR-code picture
    QString receiptTitle;
    QString bottomRemark;
};

// The row, or nothing when it is missing or the query failed (the data layer
// has reported the failure then).
std::optional<Row> Load();

// Stores the four texts as given; false when no row was changed.
bool Save(const Row& row);

} // namespace PrintSettingStore
