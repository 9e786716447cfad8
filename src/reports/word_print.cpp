/*
 * Fills a .docx template from a record and saves the result as a new document. PrintWord handles
 * the dialogs and the progress display, and FillWordTemplate does the work: first the
 * placeholders, then the table sections, one PrintWordTotal call each. The caller's detail lines
 * go into the first section, and later calls open the rows of the kind named in the section's
 * head. Each call returns the row where the next search starts, so the row arithmetic there must
 * count the rows it added.
 */
#include "reports/word_print.h"

#include "reports/browser/frm_report.h"
#include "reports/frm_preview.h"
#include "reports/equip_voucher.h"

#include "app/busy_cursor.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/file_dialogs.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/text_helpers.h"
#include "data/type_lists.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/office/docx_document.h"
#include "records/records_links.h"
#include "reports/kind_rows.h"
#include "reports/order_print_direct.h"
#include "reports/rpt_fill_steps.h"
#include "shell/extern_programs.h"

#include <QFileInfo>

namespace mdlRpt {

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace {

// Word ends a cell's text with a carriage return and character 7; left in, they would spoil the
// comparisons with field names and "Sum".
QString CleanCellText(QString text) {
    text.remove(u'\r');
    text.remove(QChar(7));
    return text.trimmed();
}

bool IsAmountType(int type) {
    namespace FT = vdb::FieldType;
    return type == FT::Single || type == FT::Double || type == FT::Currency || type == FT::Decimal;
}

// Only a Double is forced to two decimals, so 3.14159 becomes "3.14". A null goes through
// ValueText instead of turning into "0.00".
QString LineValueText(vdb::Recordset& rows, int field) {
    const QVariant v = rows.Value(field);
    if (rows.FieldAt(field).Type == vdb::FieldType::Double && !v.isNull())
        return QString::number(VbVal(ValueText(v)), 'f', 2);
    return ValueText(v);
}

void MissingFieldMsg(const QString& name) {
    MsgBox(QStringLiteral("字段") + name + QStringLiteral("不存在，请重新设置一下Word模版"), vbExclamation);
}

} // namespace

bool IsWordInstalled() { return true; }

// Leaves the record set at its end, so a caller that reads the rows afterwards has to rewind it.
double SumRsField(vdb::Recordset& rows, const QString& fieldName) {
    double total = 0;
    if (rows.IsEmpty()) return 0;
    for (rows.MoveFirst(); !rows.EOF_(); rows.MoveNext()) {
        const QVariant v = rows.Value(fieldName);
        if (!v.isNull()) total += VbVal(ValueText(v));
    }
    return total;
}

// Code "A/01" with template "out.docx" gives "A_01_out.docx"; an empty code gives "_out.docx".
QString WordOutputName(const QString& code, const QString& templatePath) {
    QString safe = code;
    for (QChar& ch : safe)
        if (ch.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(ch)) ch = u'_';
    // A code of dots alone would name a folder.
    if (!safe.isEmpty() && safe.count(u'.') == safe.size()) safe.fill(u'_');
    return safe + u'_' + QFileInfo(templatePath).fileName();
}

// Works in three passes: find the head and total rows, take the field names out of the head row
// while filling the sums, then add rows and write the lines. Lines passed in need no "[PS]" mark:
// without one, row 2 serves as the head row.
int PrintWordTotal(voffice::DocxDocument& doc, int startRow, long recordID, std::shared_ptr<vdb::Recordset>& rows) {
    if (!doc.HasTable()) return 0;
    const int cols = doc.TableCols(), count = doc.TableRows();
    const bool given = rows != nullptr;
    int head = 2, total = 0, lines = 0, result = 0;
    bool headFound = false;
    for (int r = std::max(1, startRow); r <= count; ++r) {
        const QString first = doc.CellText(r, 1);
        if (first.contains(QLatin1String("[PS]"))) {
            // A second "[PS]" belongs to the next call, so the scan stops before it and result
            // stays on the row above.
            if (headFound) break;
            head = r, headFound = true;
        }
        if (first.contains(QLatin1String("[PTotal]"))) {
            total = r;
            // Replacing the mark also keeps a later scan from taking this row for a total again.
            doc.SetCellText(r, 1, QStringLiteral("合计："));
            lines = total - head;
        }
        result = r == count ? -1 : r;
    }
    // A call for the next section that meets none ends here: a filled cell is no kind marker.
    if (!given && !headFound) return 0;
    QStringList names;
    for (int k = 1; k <= cols; ++k) {
        const QString name = CleanCellText(doc.CellText(head, k));
        names << name;
        // The kind number follows the four characters of the mark: "[PS]12" opens the rows of kind
        // 12 that belong to recordID.
        if (!given && k == 1) {
            if (name.size() < 4) return result;
            rows = OpenKindRows(long(VbVal(name.mid(4))), recordID);
            if (!rows) MsgBox(QStringLiteral("报表设计错误重点查看 ") + name + QStringLiteral("部分设置！"), vbExclamation);
        }
        // The name is cleared even when no rows could be opened, so it does not show in the
        // document. In column 1 this also removes the "[PS]" mark, and the next search passes this
        // section by.
        doc.SetCellText(head, k, QString());
        // A total cell reading exactly "Sum" takes the total of the field named above it in the
        // head row. Column 1 is left out because it holds the caption.
        if (rows && total && k > 1 && !name.isEmpty() && CleanCellText(doc.CellText(total, k)) == QLatin1String("Sum")) {
            if (!rows->HasField(name))
                MissingFieldMsg(name);
            else
                doc.SetCellText(total, k, QString::number(SumRsField(*rows, name), 'f', 2));
        }
    }
    if (!rows) return result;
    const int n = rows->IsEmpty() ? 0 : rows->RecordCount();
    // The rows from the head up to the total row are already there: head 2 and total 5 give room
    // for 3 lines, so 7 records add 4 rows. Without a total row only the head row counts.
    const int room = std::max(1, lines);
    const int added = std::max(0, n - room);
    // New rows go in under the head, which keeps the total row below the lines. When the head is
    // the last row they go in before it; that works because its names are already read and
    // cleared.
    const int below = head + 1 <= doc.TableRows() ? head + 1 : head;
    for (int i = 0; i < added; ++i) doc.AddRowBefore(below);
    int t = head;
    if (n > 0)
        for (rows->MoveFirst(); !rows->EOF_(); rows->MoveNext(), ++t)
            for (int j = 1; j <= cols; ++j) {
                const QString& name = names[j - 1];
                if (name.isEmpty()) continue;
                if (j == 1) {
                    // Column 1 takes a running number from 1, but only if its head cell held some
                    // text.
                    doc.SetCellText(t, 1, QString::number(t - head + 1));
                    continue;
                }
                const int field = rows->FieldIndex(name);
                if (field < 0) {
                    MissingFieldMsg(name);
                    continue;
                }
                doc.SetCellText(t, j, LineValueText(*rows, field));
            }
    // The rows added moved the rest of the table down.
    return result > 0 ? result + added : result;
}

bool FillWordTemplate(const QString& templatePath, vdb::Recordset& rs, vdb::Recordset* rsDetail,
                      const QString& outputFolder, QString* outputPath, QString* error) {
    const QString suffix = QFileInfo(templatePath).suffix().toLower();
    if (suffix != QLatin1String("docx")) {
        if (error) *error = QStringLiteral("只能使用 Word 文档(*.docx)作为模板,请将模板另存为 .docx 格式后再选用！");
        return false;
    }
    voffice::DocxDocument doc;
    if (!doc.Load(templatePath, error)) return false;
    const long id = rs.HasField(QStringLiteral("ID")) ? long(std::lround(VbVal(ValueText(rs.Value(QStringLiteral("ID")))))) : 0;
    const QString code = rs.HasField(QStringLiteral("Code")) ? ValueText(rs.Value(QStringLiteral("Code"))) : QString();
    const QString target = mdlFile::JoinPath(outputFolder, WordOutputName(code, templatePath));
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(templatePath).absoluteFilePath()) {
        if (error) *error = QStringLiteral("新文档不能覆盖模板文件：") + templatePath;
        return false;
    }
    QHash<QString, int> fields; // lower-case name → index; the first field is left out
    // Names that differ only in case share one key, and the later field wins.
    for (int i = 1; i < rs.FieldCount(); ++i) fields.insert(rs.FieldAt(i).Name.toLower(), i);
    // Runs before the sections are filled, so brackets inside a line's value are not read as
    // placeholders.
    doc.ReplacePlaceholders([&](const QString& name, bool brace, QString* text) {
        const auto it = fields.constFind(name.toLower());
        if (it == fields.constEnd()) return false;
        if (brace) {
            if (!IsAmountType(rs.FieldAt(*it).Type)) return false;
            *text = mdlString::MoneyToChinese(VbVal(ValueText(rs.Value(*it))));
        } else {
            *text = ValueText(rs.Value(*it));
        }
        return true;
    });
    std::shared_ptr<vdb::Recordset> lines;
    if (rsDetail) {
        // The empty deleter leaves ownership with the caller, who must keep rsDetail alive during
        // the call.
        lines = std::shared_ptr<vdb::Recordset>(rsDetail, [](vdb::Recordset*) {});
        PrintWordTotal(doc, 1, id, lines);
    }
    int next = 1;
    // Starts at row 1 again, since the section filled above has lost its mark. The guard bounds
    // the number of passes and reads the row count afresh as sections grow.
    for (int guard = 0; next > 0 && guard <= doc.TableRows() + 1; ++guard) {
        // A fresh null pointer each time makes the call open the section's own kind instead of
        // reusing the previous lines.
        std::shared_ptr<vdb::Recordset> none;
        next = PrintWordTotal(doc, next, id, none);
    }
    if (!doc.Save(target, error)) return false;
    if (outputPath) *outputPath = target;
    return true;
}

QString PrintWord(vdb::Recordset* rs, vdb::Recordset* rsDetail, const QString&) {
    QString written;
    ErrorBlock("mdlRpt", "PrintWord", {}, [&] {
        if (!rs || !IsWordInstalled()) return;
        const QString templatePath = mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("doc"));
        if (templatePath.isEmpty()) return;
        QString error;
        {
            BusyCursor busy;
            mdlMainWnd::SetProgressOn(QStringLiteral("正在导出Word报表，请耐心等待"));
            const bool ok = FillWordTemplate(templatePath, *rs, rsDetail, gSettings.DftPathOutput, &written, &error);
            mdlMainWnd::SetProgressOff(QString());
            if (!ok) {
                // An empty path is how InstallReportLinks learns that nothing was printed.
                written.clear();
                MsgBox(error, vbOKOnly);
                mdlFile::WriteErrorLog("mdlRpt", QStringLiteral("PrintWord"), QString(), error);
                return;
            }
        }
        const QString folder = QFileInfo(written).absolutePath();
        if (MsgBox(QStringLiteral("已经成功生成新报表Word文档") + written + QStringLiteral(",是否现在打开文档的文件夹？"),
                   vbQuestion + vbYesNo) == vbYes)
            mdlSystem::OpenTarget(folder);
    });
    // Repeated outside the block for the case where an error skipped the call inside.
    mdlMainWnd::SetProgressOff(QString());
    return written;
}

void InstallReportLinks() {
    mdlLinks::Records().printPreview = [](QWidget* owner, const RecordPrintJob& job) {
        if (job.viewType == RecordPrintJob::Word) {
            job.printed = !PrintWord(job.main.get(), job.detail.get()).isEmpty();
            return;
        }
        PrintPreviewJob(owner, job);
    };
    mdlLinks::Records().printOrder = PrintOrderByCode;
    InstallVoucherLinks();
    InstallReportServices();
    InstallReportBrowserLinks();
}

} // namespace mdlRpt
