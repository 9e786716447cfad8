#pragma once
// A Word (.docx) document filled in place: placeholders in the main text replaced (a paragraph's
// runs joined before the search, every placeholder found in one pass, so an inserted value is never
// searched again), and the first table read and filled (cells by row and column, rows cloned).
// Rows and columns are 1-based. The file read is never written: Save writes a new file.
#include <QDomDocument>
#include <QHash>
#include <QString>
#include <functional>

namespace voffice {

class DocxDocument {
public:
    // False with *error (Chinese) when the file is no Word document.
    bool Load(const QString& path, QString* error = nullptr);
    // Writes the document to path (a temporary file renamed at the end); false with *error.
    bool Save(const QString& path, QString* error = nullptr) const;

    // Every "[name]" (and "{name}" when braces is set for the name) of the main text, names
    // compared without regard to case, replaced by value(name, brace); value returns false for a
    // name it does not know, which then stays. Returns how many were replaced.
    int ReplacePlaceholders(const std::function<bool(const QString& name, bool brace, QString* text)>& value);
    // The main text, paragraphs joined with "\n" (tests and checks read it).
    QString Text() const;

    bool HasTable() const;
    int TableRows() const;
    int TableCols() const;
    // The cell's text, its paragraphs joined with "\r"; empty outside the table.
    QString CellText(int row, int col) const;
    // Puts text in the cell's first paragraph, keeping the format of its first run.
    void SetCellText(int row, int col, const QString& text);
    // Adds a copy of row `row` (texts emptied) above it.
    void AddRowBefore(int row);

private:
    QDomElement body() const;
    QDomElement firstTable() const;
    QDomElement tableRow(int row) const;
    QDomElement tableCell(int row, int col) const;
    QDomDocument m_doc;
    QHash<QString, QByteArray> m_parts;
    QStringList m_order;
};

} // namespace voffice
