/*
 * Fills the special cells of a report: parameter values, code pictures and padding rows, and
 * connects the report control to the program's log, messages and table guard. A cell's user value
 * and user string tell what it is to become. Code pictures are made as image files in a work
 * folder and loaded into the cells from there, after which the cell's text is emptied.
 */
#include "reports/rpt_fill_steps.h"

#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/text_helpers.h"
#include "forms/field_values.h"
#include "media/dlg_qr_code.h"
#include "platform/db/recordset.h"
#include "platform/report/china_excel.h"
#include "platform/report/rpt_formula.h"
#include "platform/report/rpt_query.h"
#include "platform/vb/vb_error.h"
#include "reports/kind_rows.h"
#include "reports/template_access.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <cmath>

namespace mdlRpt {

// Has to run before a report uses MoneyToChinese, the wizard's list of kinds or the table guard,
// as they are registered only here.
void InstallReportServices() {
    vrpt::SetReportLog([](const QString& procedure, const QString& text) {
        mdlFile::WriteErrorLog("ExcelRpt", procedure, QString(), text);
    });
    vrpt::SetReportNotice([](const QString& text) { MsgBox(text, vbInformation); });
    vrpt::RegisterReportFunction(QStringLiteral("MoneyToChinese"), [](const QVariantList& args) {
        double v = 0;
        if (!args.isEmpty()) vrpt::TextToNumber(args[0].toString(), &v);
        return QVariant(mdlString::MoneyToChinese(v));
    });
    // The folder is read on each call, so a change in the settings takes effect without
    // registering again.
    vrpt::SetPdfOutputFolderSource([] { return gSettings.DftPathOutput; });
    vrpt::SetReportKindSource(&ReportKindSources);
    vrpt::SetReportTableGuard(&TemplateTableAllowed);
}

// Goes over every cell twice in effect: first by its user string, then by its text. A value put in
// by the first step can thus itself be the name of another parameter.
void CalcRptUserValue(vrpt::ChinaExcel& report, const RptParmDict& parms) {
    ErrorBlock("ExcelRpt", "CalcRptUserValue", {}, [&] {
        const int rows = report.RowCount();
        for (int r = 1; r <= rows; ++r) {
            const int cols = report.ColCount();
            for (int c = 1; c <= cols; ++c) {
                const QString key = report.GetCellUserString(r, c).toLower().trimmed();
                if (!key.isEmpty()) {
                    if (!key.contains(QLatin1Char('|'))) {
                        if (const QString* v = parms.Find(key)) report.SetCellText(r, c, *v);
                    } else {
                        // Several names joined by | give their values one after another: "a|b"
                        // with X and Y becomes XY. Unknown names add nothing, and if none is known
                        // the cell is emptied, whereas a single unknown name leaves it alone.
                        QString joined;
                        for (const QString& part : key.split(QLatin1Char('|')))
                            if (const QString* v = parms.Find(part)) joined += *v;
                        report.SetCellText(r, c, joined);
                    }
                }
                // The cell's own text may name a key too, also after the step above.
                if (const QString* v = parms.Find(report.GetCellText(r, c).toLower().trimmed()))
                    report.SetCellText(r, c, *v);
            }
        }
    });
}

QString QRCodeFolder() {
    const QString folder = QDir(gSettings.DftPathWork).filePath(QStringLiteral("Image/BarQRCode"));
    QDir().mkpath(folder);
    return folder;
}

// Makes a file name from the text to be encoded. A text that needs no change is its own name; any
// change adds part of a hash of the full text, so that different texts do not end up with the same
// file.
QString CodePictureName(const QString& text) {
    static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
    QString name;
    bool changed = false;
    for (QChar ch : text) {
        if (unsafe.contains(ch) || ch.unicode() < 32) {
            name += QLatin1Char('_');
            changed = true;
        } else {
            name += ch;
        }
    }
    // Covers the empty text, the two directory names and names with a leading dot.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.startsWith(QLatin1Char('.'))) {
        name = QLatin1Char('_') + name;
        changed = true;
    }
    if (name.size() > 100) {
        name = name.left(100);
        changed = true;
    }
    // "A/B" and "A:B" both turn into "A_B"; the eight hash digits added here tell them apart.
    if (changed)
        name += QLatin1Char('_') +
                QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return name;
}

// 300 twips per character and 700 in addition: ten characters give 3700.
int BarPictureWidthTwips(const QString& text) { return 300 * int(text.size()) + 700; }

namespace {

// The picture written as a JPEG with whole pixels per module, so scanners read it.
void SaveCodePicture(const QImage& picture, const QString& path, int scale) {
    if (picture.isNull()) throw vb::VbError(481, QStringLiteral("无法生成图片"));
    // The scale is a whole number and the fast transformation does not smooth, so the edges
    // between dark and light stay sharp.
    const QImage big = picture.convertToFormat(QImage::Format_RGB32)
                           .scaled(picture.width() * scale, picture.height() * scale, Qt::IgnoreAspectRatio,
                                   Qt::FastTransformation);
    if (!big.save(path, "JPG", 100)) throw vb::VbError(75, QStringLiteral("图片无法保存：%1").arg(path));
}

QString RecordText(vdb::Recordset& rs, int field) { return mdlControl::ValueText(rs.Value(field)); }

} // namespace

// Walks the sheet row by row and moves through the records alongside: each cell of kind 6 uses up
// one record, cells of kind 5 use none. An error ends the whole walk, and pictures placed before
// it stay.
void CalcRptQRCode(vrpt::ChinaExcel& report, vdb::Recordset* records) {
    ErrorBlock("ExcelRpt", "CalcRptQRCode", {}, [&] {
        if (!records) throw vb::VbError(91, QStringLiteral("对象变量或 With 块变量未设置"));
        records->MoveFirst(); // raises on an empty record set: no code pictures at all
        if (records->EOF_()) throw vb::VbError(3021, QStringLiteral("BOF 或 EOF 中有一个是“真”"));
        const int rows = report.RowCount();
        for (int r = 1; r <= rows; ++r) {
            const int cols = report.ColCount();
            for (int c = 1; c <= cols; ++c) {
                const QString folder = QRCodeFolder();
                const int kind = report.GetCellUserValue(r, c);
                if (kind == 6) {
                    QString qrText = report.GetCellText(r, c);
                    const QString tpl = report.GetCellUserString(r, c);
                    if (!tpl.isEmpty()) {
                        double id;
                        // With a template in the user string, the cell's text is the ID of the
                        // record to use. The search starts from the first record; a text that is
                        // no number keeps the current one.
                        if (vrpt::TextToNumber(qrText, &id)) {
                            records->MoveFirst();
                            records->Find(QStringLiteral("ID=") + vrpt::NumberText(id));
                        }
                        qrText = tpl;
                    }
                    QString fileName = qrText, data = qrText;
                    // Field names in square brackets are replaced by the record's values: "No
                    // [Code]" with Code A1 encodes "No A1". The file is then named after the ID.
                    if (qrText.contains(QLatin1Char('['))) {
                        if (records->EOF_()) throw vb::VbError(3021, QStringLiteral("BOF 或 EOF 中有一个是“真”"));
                        fileName = mdlControl::ValueText(records->Value(QStringLiteral("ID")));
                        for (int f = 0; f < records->FieldCount(); ++f)
                            data.replace(QLatin1Char('[') + records->Fields(f).Name() + QLatin1Char(']'), RecordText(*records, f));
                    }
                    // Nothing to encode prints no symbol; the cell still takes its record.
                    if (!data.trimmed().isEmpty()) {
                        const QString path = QDir(folder).filePath(CodePictureName(fileName) + QStringLiteral(".jpg"));
                        SaveCodePicture(mdlDraw::QRPicture(data), path, 6);
                        if (!report.LoadCellPicture(r, c, path, 2))
                            throw vb::VbError(481, QStringLiteral("图片无法载入：%1").arg(path));
                    }
                    report.SetCellText(r, c, QString());
                    // More cells than records raises here, after the picture of the surplus cell
                    // has been made.
                    if (records->EOF_()) throw vb::VbError(3021, QStringLiteral("BOF 或 EOF 中有一个是“真”"));
                    records->MoveNext();
                } else if (kind == 5) {
                    const QString data = report.GetCellText(r, c);
                    if (data.trimmed().isEmpty()) continue; // no value, no symbol
                    const QString path =
                        QDir(folder).filePath(CodePictureName(QStringLiteral("Bar") + data) + QStringLiteral(".jpg"));
                    const QImage bar = mdlDraw::Bar128Picture(data);
                    // The box width in pixels divided by the picture's width, rounded up, gives
                    // the scale, at least 2. Ten characters ask for about 247 pixels, so a picture
                    // 100 wide is scaled by 3. A width of 0 is kept out of the division and
                    // refused in SaveCodePicture.
                    const double boxPx = BarPictureWidthTwips(data) / 15.0;
                    SaveCodePicture(bar, path, std::max(2, int(std::ceil(boxPx / std::max(1, bar.width())))));
                    if (!report.LoadCellPicture(r, c, path, 1)) throw vb::VbError(481, QStringLiteral("图片无法载入：%1").arg(path));
                    report.SetCellText(r, c, QString());
                }
            }
        }
    });
}

// Applies only to main/sub templates, those with 1 in cell (1,1). A detail table without rows
// stays empty.
void PadDetailRows(vrpt::ChinaExcel& report) {
    if (report.GetCellUserValue(1, 1) != 1) return;
    const int multiple = report.GetCellUserValue(1, 2);
    vrpt::RptTable* detail = report.DetailTable();
    if (multiple <= 0 || !detail || detail->rows.empty()) return;
    const size_t n = detail->rows.size();
    // Rounds up to the next multiple: 7 rows with a multiple of 5 give (7 + 4) / 5 * 5 = 10, and
    // 10 stay 10.
    const size_t target = (n + multiple - 1) / multiple * multiple;
    // Each added row has one empty value per field, so it is as wide as the real ones.
    detail->rows.resize(target, std::vector<QVariant>(detail->fields.size()));
}

} // namespace mdlRpt
