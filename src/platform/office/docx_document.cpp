/*
 * Loads a Word document, fills its placeholders, edits its first table and saves it again. Load
 * keeps the zip's parts as bytes and parses just the main part into a DOM tree; the edits change
 * that tree, and Save writes it back among the untouched parts in their old order. QDom elements
 * are handles to shared nodes, so changing one that a helper returned changes the document itself.
 * Lookups that find nothing give null elements, which the table methods turn into empty results or
 * no action.
 */
#include "platform/office/docx_document.h"

#include "platform/office/safe_file.h"
#include "platform/office/xlsx_reader.h"

#include <QRegularExpression>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace voffice {

namespace {

// The one part that is parsed and edited; Save has to pick it out by the same name.
const QString kDocumentPart = QStringLiteral("word/document.xml");

// Direct children only, so the rows or paragraphs of a table nested in a cell are not mixed with
// the outer ones. The list is a copy, so callers may remove nodes while walking it.
QList<QDomElement> ChildElements(const QDomElement& parent, const QString& tag) {
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag)) out << e;
    return out;
}

// Finds elements at every depth, in document order. The node list Qt returns is live, so it is
// copied out before callers change the tree.
QList<QDomElement> Descendants(const QDomElement& parent, const QString& tag) {
    QList<QDomElement> out;
    const QDomNodeList nodes = parent.elementsByTagName(tag);
    for (int i = 0; i < nodes.size(); ++i) out << nodes.at(i).toElement();
    return out;
}

// The element is passed by value but still names the node in the tree. Without
// xml:space="preserve", spaces at either end of the text could be lost when Word opens the file.
void SetRunText(QDomElement t, const QString& text) {
    while (t.hasChildNodes()) t.removeChild(t.firstChild());
    t.appendChild(t.ownerDocument().createTextNode(text));
    t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
}

// One paragraph: its w:t pieces joined, every placeholder replaced in one pass over the joined
// text, and the pieces cut back so each replacement sits in the piece where its match began.
int ReplaceInParagraph(const QDomElement& p, const std::function<bool(const QString&, bool, QString*)>& value) {
    QList<QDomElement> pieces;
    QStringList texts;
    for (const QDomElement& t : Descendants(p, QStringLiteral("w:t"))) {
        // Text of nested paragraphs (text boxes) is handled with those paragraphs.
        QDomNode up = t.parentNode();
        while (!up.isNull() && up.nodeName() != QLatin1String("w:p")) up = up.parentNode();
        // The nearest paragraph above the text must be this one; otherwise text in a text box
        // would be replaced here and again with its own paragraph.
        if (up != p) continue;
        pieces << t;
        texts << t.text();
    }
    const QString joined = texts.join(QString());
    if (!joined.contains(u'[') && !joined.contains(u'{')) return 0;
    // Group 1 is a name in square brackets, group 2 one in braces. A name has at least one
    // character and no bracket or brace of either kind.
    static const QRegularExpression marker(QStringLiteral("\\[([^\\[\\]{}]+)\\]|\\{([^\\[\\]{}]+)\\}"));
    struct Hit {
        qsizetype start, end;
        QString text;
    };
    QList<Hit> hits;
    for (auto it = marker.globalMatch(joined); it.hasNext();) {
        const auto m = it.next();
        const bool brace = m.capturedLength(2) > 0;
        QString text;
        // When the callback returns false, the marker stays in the text and is not counted.
        // Inserted text is not searched again, so a value may itself contain brackets.
        if (value(brace ? m.captured(2) : m.captured(1), brace, &text)) hits << Hit{m.capturedStart(), m.capturedEnd(), text};
    }
    if (hits.isEmpty()) return 0;
    QList<qsizetype> starts, lengths;
    qsizetype offset = 0;
    for (const QString& t : texts) starts << offset, lengths << t.size(), offset += t.size();
    // The piece holding the character at pos (the original pieces: later hits are cut first).
    auto pieceAt = [&](qsizetype pos) {
        for (int i = 0; i < starts.size(); ++i)
            if (pos >= starts[i] && pos < starts[i] + lengths[i]) return i;
        return int(starts.size()) - 1;
    };
    // Works from the last hit to the first, so the offsets of earlier hits still fit the pieces.
    // With "Dear [Na", "me]" and "!", the hit runs from 5 to 11 and the pieces start at 0, 8 and
    // 11. So i is 0, j is 1, a is 5 and b is 3: the first piece becomes "Dear " plus the value,
    // the second becomes empty and "!" stays.
    for (int h = int(hits.size()) - 1; h >= 0; --h) {
        const Hit& hit = hits[h];
        const int i = pieceAt(hit.start), j = pieceAt(hit.end - 1);
        const qsizetype a = hit.start - starts[i], b = hit.end - starts[j];
        if (i == j) {
            texts[i] = texts[i].left(a) + hit.text + texts[i].mid(b);
        } else {
            texts[i] = texts[i].left(a) + hit.text;
            for (int k = i + 1; k < j; ++k) texts[k].clear();
            texts[j] = texts[j].mid(b);
        }
    }
    // Only pieces whose text changed are written, so the others keep their nodes and attributes as
    // loaded.
    for (int i = 0; i < pieces.size(); ++i)
        if (pieces[i].text() != texts[i]) SetRunText(pieces[i], texts[i]);
    return int(hits.size());
}

// Only w:t text counts; tabs and breaks inside the runs leave nothing in the result.
QString ParagraphText(const QDomElement& p) {
    QString text;
    for (const QDomElement& t : Descendants(p, QStringLiteral("w:t"))) text += t.text();
    return text;
}

} // namespace

bool DocxDocument::Load(const QString& path, QString* error) {
    m_parts.clear();
    m_order.clear();
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        if (error) *error = QStringLiteral("无法打开 Word 文档：") + path;
        return false;
    }
    // The part names in zip order; Save walks this list to write the parts in the same sequence.
    m_order = zip.getFileNameList();
    zip.close();
    if (!ReadZipEntries(path, {}, m_parts, error)) return false;
    QString why;
    // Namespace processing is off, so elements are found by their prefixed names, such as w:p,
    // just as the file spells them.
    if (!m_parts.contains(kDocumentPart) || !m_doc.setContent(m_parts.value(kDocumentPart), false, &why)) {
        if (error) *error = QStringLiteral("文件不是 Word 文档(.docx)：") + path;
        return false;
    }
    return true;
}

// Every failure returns before the commit, so the new file takes its place only once it is
// complete.
bool DocxDocument::Save(const QString& path, QString* error) const {
    ReplaceOnCommit target(path);
    if (target.tempPath().isEmpty()) {
        if (error) *error = target.error();
        return false;
    }
    {
        // The zip lives in its own block so that it is closed and gone before the temporary file
        // is committed.
        QuaZip zip(target.tempPath());
        if (!zip.open(QuaZip::mdCreate)) {
            if (error) *error = QStringLiteral("无法写入文件：") + path;
            return false;
        }
        for (const QString& name : m_order) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name))) {
                if (error) *error = QStringLiteral("无法写入文件：") + path;
                return false;
            }
            // The -1 keeps QDom from adding line breaks and indentation to the XML.
            file.write(name == kDocumentPart ? m_doc.toByteArray(-1) : m_parts.value(name));
            file.close();
            if (file.getZipError() != 0) {
                if (error) *error = QStringLiteral("写入文件失败：") + path;
                return false;
            }
        }
        zip.close();
        if (zip.getZipError() != 0) {
            if (error) *error = QStringLiteral("写入文件失败：") + path;
            return false;
        }
    }
    if (!target.commit()) {
        if (error) *error = target.error();
        return false;
    }
    return true;
}

QDomElement DocxDocument::body() const { return m_doc.documentElement().firstChildElement(QStringLiteral("w:body")); }

// Covers the body, including paragraphs in tables and text boxes; headers and footers are separate
// parts and are not searched. Returns the number of markers replaced.
int DocxDocument::ReplacePlaceholders(const std::function<bool(const QString&, bool, QString*)>& value) {
    int replaced = 0;
    for (const QDomElement& p : Descendants(body(), QStringLiteral("w:p"))) replaced += ReplaceInParagraph(p, value);
    return replaced;
}

QString DocxDocument::Text() const {
    QStringList lines;
    for (const QDomElement& p : Descendants(body(), QStringLiteral("w:p"))) lines << ParagraphText(p);
    return lines.join(u'\n');
}

// The first table in document order, at any depth. All row, column and cell methods work on this
// one.
QDomElement DocxDocument::firstTable() const {
    const QDomNodeList tables = body().elementsByTagName(QStringLiteral("w:tbl"));
    return tables.isEmpty() ? QDomElement() : tables.at(0).toElement();
}

bool DocxDocument::HasTable() const { return !firstTable().isNull(); }

int DocxDocument::TableRows() const { return int(ChildElements(firstTable(), QStringLiteral("w:tr")).size()); }

// The larger of the grid's column count and the longest row: a grid of 3 with rows of 2 and 4
// cells gives 4.
int DocxDocument::TableCols() const {
    const QDomElement grid = firstTable().firstChildElement(QStringLiteral("w:tblGrid"));
    int cols = int(ChildElements(grid, QStringLiteral("w:gridCol")).size());
    for (const QDomElement& tr : ChildElements(firstTable(), QStringLiteral("w:tr")))
        cols = std::max(cols, int(ChildElements(tr, QStringLiteral("w:tc")).size()));
    return cols;
}

// Rows count from 1, so row 3 is rows[2]; 0 or a number past the end gives a null element.
QDomElement DocxDocument::tableRow(int row) const {
    const QList<QDomElement> rows = ChildElements(firstTable(), QStringLiteral("w:tr"));
    return row >= 1 && row <= rows.size() ? rows[row - 1] : QDomElement();
}

// The column counts the cells present in the row, so after a merged cell it can differ from the
// grid column.
QDomElement DocxDocument::tableCell(int row, int col) const {
    const QList<QDomElement> cells = ChildElements(tableRow(row), QStringLiteral("w:tc"));
    return col >= 1 && col <= cells.size() ? cells[col - 1] : QDomElement();
}

// The cell's own paragraphs are joined with a carriage return; a cell that does not exist reads as
// empty text.
QString DocxDocument::CellText(int row, int col) const {
    QStringList paragraphs;
    for (const QDomElement& p : ChildElements(tableCell(row, col), QStringLiteral("w:p"))) paragraphs << ParagraphText(p);
    return paragraphs.join(u'\r');
}

// Cuts the cell down to its first paragraph and that paragraph's first run, so the new text takes
// on their formatting. Either one is created when absent.
void DocxDocument::SetCellText(int row, int col, const QString& text) {
    QDomElement tc = tableCell(row, col);
    if (tc.isNull()) return;
    QList<QDomElement> paragraphs = ChildElements(tc, QStringLiteral("w:p"));
    if (paragraphs.isEmpty()) paragraphs << tc.appendChild(m_doc.createElement(QStringLiteral("w:p"))).toElement();
    for (int i = 1; i < paragraphs.size(); ++i) tc.removeChild(paragraphs[i]);
    QDomElement p = paragraphs[0];
    QList<QDomElement> runs = ChildElements(p, QStringLiteral("w:r"));
    QDomElement run = runs.isEmpty() ? p.appendChild(m_doc.createElement(QStringLiteral("w:r"))).toElement() : runs[0];
    for (int i = 1; i < runs.size(); ++i) p.removeChild(runs[i]);
    // The run keeps its properties; its texts, tabs and breaks give way to the one text.
    for (QDomElement child = run.firstChildElement(); !child.isNull();) {
        // The next sibling is fetched first, because a removed node no longer leads to it.
        QDomElement next = child.nextSiblingElement();
        if (child.tagName() != QLatin1String("w:rPr")) run.removeChild(child);
        child = next;
    }
    if (!text.isEmpty()) SetRunText(run.appendChild(m_doc.createElement(QStringLiteral("w:t"))).toElement(), text);
}

// The new row is a deep copy with its texts blanked, so it keeps the cells, widths and formatting
// of the row it was copied from. It takes that row's number: after AddRowBefore(3) the blank row
// is 3 and the old one is 4. A row number outside the table does nothing, so this cannot append
// after the last row.
void DocxDocument::AddRowBefore(int row) {
    QDomElement tr = tableRow(row);
    if (tr.isNull()) return;
    QDomElement copy = tr.cloneNode(true).toElement();
    tr.parentNode().insertBefore(copy, tr);
    for (const QDomElement& t : Descendants(copy, QStringLiteral("w:t"))) SetRunText(t, QString());
}

} // namespace voffice
