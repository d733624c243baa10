#pragma once
// The writers of every report-style list: an HTML table, fixed-width text, a spreadsheet. They
// read a TReportList and nothing else, so they run without windows. HTML and text files are
// UTF-16 little endian with a byte-order mark and CR LF line ends; every text written into HTML
// is escaped. Spreadsheets are .xlsx workbooks whose cells are all text.

#include "exports/ReportList.h"

#include <QString>
#include <QStringList>

#include <functional>

// The heading label of every export: the common text "ectd.application.number".
QString ExportLabel();

// "&", "<", ">", '"' and "'" as entities.
QString HtmlEscape(const QString& text);
// `text` padded with blanks to `width` UTF-16 units; a longer text is returned whole.
QString PadToWidth(const QString& text, int width);
// Writes the lines as UTF-16 LE with a byte-order mark, each followed by CR LF, replacing the
// file. False (with `error`) when it cannot be written.
bool WriteUtf16Lines(const QString& fileName, const QStringList& lines, QString* error = nullptr);

// The name a spreadsheet is written under: a name ending in ".xls" (any case) gets ".xlsx".
QString SpreadsheetFileName(const QString& fileName);
// A file name proposed from submission data: "/" and "\" become "_".
QString ExportFileNameFromText(const QString& text);

// The three list writers. 1 when the file was written; 0 (with `error`) when it was not.
// The spreadsheet writer writes under SpreadsheetFileName(fileName).
int ExportListViewToHtml(const QString& FileName, const TReportList& List, const QString& Title,
                         QString* error = nullptr);
int ExportListViewToText(const QString& FileName, const TReportList& List, const QString& Title,
                         QString* error = nullptr);
int ExportListViewToExcel(const QString& FileName, const TReportList& List, const QString& Title,
                          QString* error = nullptr);

// A workbook of text cells: row r, column c of the sheet holds Cells[r][c] (blank values leave
// the cell empty). Written under SpreadsheetFileName(FileName).
bool WriteTextWorkbook(const QString& FileName, const QList<QStringList>& Cells, QString* error = nullptr);

// The checksum report's own layout: the list's columns and, after them, a status column headed
// `StatusCaption` whose value for row r is `StatusOf(r)`.
int ExportVerifyReportToHtml(const QString& FileName, const TReportList& List, const QString& Title,
                             const QString& StatusCaption, const std::function<QString(int row)>& StatusOf,
                             QString* error = nullptr);
int ExportVerifyReportToExcel(const QString& FileName, const TReportList& List, const QString& Title,
                              const QString& StatusCaption, const std::function<QString(int row)>& StatusOf,
                              QString* error = nullptr);

// A spreadsheet of single text cells (rows and columns from 0), for reports whose sheet is not a
// plain table. Written under SpreadsheetFileName(fileName); 1 when written, else 0 with `error`.
struct TSheetCell {
    int Row = 0;
    int Column = 0;
    QString Value;
};
int ExportCellsToExcel(const QString& FileName, const QList<TSheetCell>& Cells, QString* error = nullptr);
