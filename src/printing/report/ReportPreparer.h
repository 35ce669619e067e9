#pragma once

// Runs a template over its datasets and appends the pages it makes to a
// prepared document. Page breaks depend on band heights only, never on the
// output device.
//
// Bands: the report title once at the start, page header and footer on
// every page, column header and footer under and over them, the overlay and
// the objects outside any band behind everything (the overlay over it when
// PrintOnTop), each master band once per row of its dataset (or RowCount
// times without one) with its data header above the first row and its data
// footer after the last, child bands after their parent, the summary at the
// end. A detail band runs under each row of the data band above it, through
// the rows of its dataset that the dataset's link gives for the master's
// row (all of them, with a warning, when there is no link). Group headers
// above a data band start a group where their condition's value changes
// (StartNewPage, KeepTogether, ReprintOnNewPage), and group footers below it
// close the groups, the innermost first, showing the group's last row. Data
// headers and footers with ReprintOnNewPage print on every page their data
// runs over. A master band whose rows per page are fixed (its RowsPerPage
// attribute, else the script's PageMaxRow) starts a new page before row
// N + 1, 2N + 1 …, prints its child band only as blank rows that fill the
// last page up to N, and no child after a data row; N is bounded by the rows
// the page can hold. A master band that keeps its footer (KeepFooter) takes
// its last row onto the footer's page. A stretched band (Stretched) grows to
// hold the texts of its objects that stretch (StretchMode smActualHeight or
// smMaxHeight); smMaxHeight objects then reach down to its bottom. Other
// bands are skipped with a warning.
//
// Text that its frame cannot hold is cut at its end and said in a warning.
// Paper that cannot exist, or a template that makes more than any receipt
// could need, stops the document with a reason (PreparedDocument::failure)
// and leaves no pages.

#include "printing/report/PreparedDocument.h"
#include "printing/report/ReportData.h"
#include "printing/report/ReportModel.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

namespace report {

// Bounds of a prepared document, far beyond any receipt (50 lines in three
// parts) and low enough that no template exhausts memory or time.
inline constexpr int MaxPreparedPages = 1000;
inline constexpr int MaxPreparedItems = 200000; // bands and objects placed
inline constexpr int MaxRowsPerPage = 1000;
inline constexpr int MaxGroupLevels = 32; // group headers over one data band

struct PrepareOptions
{
    // Every report page turned to portrait (true) or landscape (false),
    // whatever the template says; unset keeps the template's.
    std::optional<bool> portrait;
    // Texts for memos, by object name (letter case ignored), printed as
    // they are: the part caption.
    QHash<QString, QString> memoTexts;
    // Pictures for picture views, by object name: the logo, the QR code.
    QHash<QString, QImage> pictures;
    // The moment [Date] and [Time] show; now when invalid.
    QDateTime now;

    void setMemoText(const QString& object, const QString& text) { memoTexts.insert(object.toLower(), text); }
    void setPicture(const QString& object, const QImage& image) { pictures.insert(object.toLower(), image); }
};

// One preparation: its pages follow those already in `document`, starting
// on a new page, and count their own page numbers ([Page#], [TotalPages#]).
void PrepareReport(const ReportTemplate& report, const DatasetList& datasets, const PrepareOptions& options,
                   PreparedDocument& document);

} // namespace report
