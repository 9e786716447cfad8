#pragma once
// Reading printed PDFs back with poppler's tools (pdftotext, pdfinfo, pdftoppm) and pictures with zbarimg.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace vrtest {

inline bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

inline QString RunTool(const QString& tool, const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    p.start(tool, args);
    const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF in reading order (layout kept), or of one page (1-based).
inline QString PdfText(const QString& pdf, int page = 0) {
    QStringList args{QStringLiteral("-layout")};
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << pdf << "-";
    return RunTool(QStringLiteral("pdftotext"), args);
}

inline int PdfPages(const QString& pdf) {
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split('\n'))
        if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

// The lines of a PDF's text with their blanks squeezed, empty ones left out.
inline QStringList PdfLines(const QString& pdf, int page = 0) {
    QStringList out;
    for (QString l : PdfText(pdf, page).split('\n')) {
        l = l.simplified();
        if (!l.isEmpty()) out << l;
    }
    return out;
}

} // namespace vrtest
