// The material line and one record-set row: columns matched by their lower-cased names. A load
// sets the members in one fixed order, whatever the table's own column order, since some setters
// derive others (a price from the list price and discount, a quantity from the unit figures).
#include "data/material_line.h"

#include "core/dates.h"
#include "core/error_log.h"
#include "core/text_convert.h"
#include "data/grid_load.h"
#include "platform/db/db_driver.h"
#include "platform/db/db_values.h"
#include "platform/db/recordset.h"
#include "platform/vb/vb_error.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

using SerialLoad = void (*)(clsMtl&, const QString&);
using SerialSave = QVariant (*)(clsMtl&);

using SerialLoadNumber = void (*)(clsMtl&, double);

struct SerialColumn {
    const char* name;
    SerialLoad load;
    SerialSave save;             // null: the column is never written
    SerialLoadNumber loadNumber = nullptr; // a number column's load of a value read as a number
};

double serialNumber(const QString& text) {
    return mdlConvert::ValOf(text);
}

template <class Text>
int serialWholeOf(double number, Text text) {
    const std::optional<qint32> v = mdlConvert::WholeOfNumber(number);
    if (!v) throw vb::VbError(vb::ErrNo::Overflow, QStringLiteral("溢出：%1超出整数范围").arg(text()));
    return *v;
}

int serialWhole(const QString& text) {
    return serialWholeOf(serialNumber(text), [&] { return text; });
}

bool serialIsDate(const QString& text) {
    return !text.isEmpty() && vdb::DateFromText(text.trimmed()).isValid();
}

QVariant serialNullIfEmpty(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

#define MTL_TEXT(col, member)                                                                                \
    SerialColumn {                                                                                           \
        col, [](clsMtl& m, const QString& t) { m.member = t; }, [](clsMtl& m) { return QVariant(m.member); } \
    }
#define MTL_NUMBER(col, member)                                                                              \
    SerialColumn {                                                                                           \
        col, [](clsMtl& m, const QString& t) { m.member = serialNumber(t); },                                \
            [](clsMtl& m) { return QVariant(double(m.member)); }, [](clsMtl& m, double v) { m.member = v; }  \
    }
#define MTL_WHOLE(col, member)                                                                               \
    SerialColumn {                                                                                           \
        col, [](clsMtl& m, const QString& t) { m.member = serialWhole(t); },                                 \
            [](clsMtl& m) { return QVariant(int(m.member)); },                                               \
            [](clsMtl& m, double v) { m.member = serialWholeOf(v, [v] { return mdlConvert::NumberText(v); }); } \
    }
// Not read; written from the line's derived value.
#define MTL_DERIVED(col, expr)                                                                               \
    SerialColumn {                                                                                           \
        col, nullptr, [](clsMtl& m) { return QVariant(double(expr)); }                                       \
    }

const SerialColumn kSerialColumns[] = {
    MTL_WHOLE("orderno", OrderNo),
    MTL_WHOLE("id", ID),
    {"amountout", [](clsMtl& m, const QString& t) { m.AmountOut = serialNumber(t); }, nullptr,
     [](clsMtl& m, double v) { m.AmountOut = v; }},
    MTL_WHOLE("objid", ObjID),
    MTL_NUMBER("ysfy", YSFY),
    MTL_WHOLE("checkflag", CheckFlag),
    MTL_TEXT("authman", AuthMan),
    {"authdate", [](clsMtl& m, const QString& t) { m.AuthDate = t; },
     [](clsMtl& m) { return serialNullIfEmpty(m.AuthDate); }},
    MTL_TEXT("billman", BillMan),
    {"billdate", [](clsMtl& m, const QString& t) { m.BillDate = t; },
     [](clsMtl& m) { return serialNullIfEmpty(m.BillDate); }},
    MTL_WHOLE("rowlevel", RowLevel),
    MTL_WHOLE("parentid", ParentID),
    MTL_WHOLE("iotype", IOType),
    MTL_TEXT("code", Code),
    MTL_TEXT("parentcode", ParentCode),
    MTL_WHOLE("mtltype", MtlType),
    MTL_TEXT("barcode", BarCode),
    MTL_TEXT("color", Color),
    MTL_TEXT("sizeex", SizeEx),
    MTL_TEXT("pinpai", PinPai),
    MTL_TEXT("pihao", PiHao),
    MTL_TEXT("fcode", FCode),
    MTL_TEXT("snpre", SNPre),
    {"snlen", [](clsMtl& m, const QString& t) { m.SNLen = t; },
     [](clsMtl& m) { return QVariant(serialNumber(m.SNLen)); }},
    MTL_TEXT("poscode", PosCode),
    MTL_TEXT("moneytype", MoneyType),
    MTL_TEXT("sname", sName),
    MTL_TEXT("name", name),
    MTL_WHOLE("groupid", GroupID),
    MTL_TEXT("groupname", GroupName),
    // A goods row carries both the code and a line code, often empty: an empty one keeps the code.
    {"clcode", [](clsMtl& m, const QString& t) { if (!t.isEmpty() || m.Code.isEmpty()) m.Code = t; },
     [](clsMtl& m) { return QVariant(m.Code); }},
    {"clname", [](clsMtl& m, const QString& t) { if (!t.isEmpty() || m.name.isEmpty()) m.name = t; },
     [](clsMtl& m) { return QVariant(m.name); }},
    MTL_TEXT("billcode", BillCode),
    MTL_TEXT("relbillcode", RelBillCode),
    {"relbilldate", [](clsMtl& m, const QString& t) { m.RelBillDate = t; },
     [](clsMtl& m) {
         return QVariant(serialIsDate(m.RelBillDate) ? m.RelBillDate : FmtDateTime(mdlSystem::Now()));
     }},
    MTL_WHOLE("relordertype", RelOrderType),
    MTL_TEXT("productarea", ProductArea),
    MTL_TEXT("provide", Provide),
    MTL_TEXT("xhtype", XHType),
    MTL_TEXT("unit", Unit),
    MTL_TEXT("codeex", CodeEx),
    MTL_NUMBER("amountexec", AmountExec),
    MTL_NUMBER("pdamount", PDAmount),
    MTL_NUMBER("upamount", UpAmount),
    MTL_NUMBER("downamount", DownAmount),
    {"originprice", [](clsMtl& m, const QString& t) { m.SetOriginPrice(serialNumber(t)); },
     [](clsMtl& m) { return QVariant(m.OriginPrice()); }, [](clsMtl& m, double v) { m.SetOriginPrice(v); }},
    MTL_NUMBER("buyprice", BuyPrice),
    MTL_NUMBER("costprice", CostPrice),
    MTL_NUMBER("saleprice", SalePrice),
    MTL_DERIVED("price", m.Price()),
    MTL_NUMBER("price1", Price1),
    MTL_NUMBER("price2", Price2),
    {"agio", [](clsMtl& m, const QString& t) { m.SetAgio(serialNumber(t)); },
     [](clsMtl& m) { return QVariant(m.Agio()); }, [](clsMtl& m, double v) { m.SetAgio(v); }},
    MTL_NUMBER("cess", Cess),
    MTL_DERIVED("sumcess", m.SumCess()),
    MTL_TEXT("defaultck", DefaultCK),
    MTL_WHOLE("agioflag", AgioFlag),
    MTL_WHOLE("tdflag", TDFlag),
    MTL_TEXT("empman", EmpMan),
    MTL_WHOLE("isroom", IsRoom),
    MTL_WHOLE("ratetype", RateType),
    MTL_TEXT("remark", Remark),
    MTL_TEXT("memos", Memos),
    MTL_DERIVED("sump", m.SumP()),
    MTL_DERIVED("sumpex", m.SumPEx()),
    MTL_WHOLE("usedate", UseDate),
    {"expdate", [](clsMtl& m, const QString& t) { m.ExpDate = t; },
     [](clsMtl& m) { return serialIsDate(m.ExpDate) ? QVariant(m.ExpDate) : QVariant(); }},
    {"xfdate", [](clsMtl& m, const QString& t) { m.XFDate = t; },
     [](clsMtl& m) {
         if (!serialIsDate(m.XFDate)) m.XFDate = FmtDateTime(mdlSystem::Now());
         return QVariant(m.XFDate);
     }},
    MTL_TEXT("ckname", CKName),
    MTL_NUMBER("jf", JF),
    MTL_DERIVED("sumjf", m.SumJF()),
    MTL_NUMBER("cusval1", CusVal1),
    MTL_NUMBER("cusval2", CusVal2),
    MTL_NUMBER("cusval3", CusVal3),
    MTL_TEXT("custext1", CusText1),
    MTL_TEXT("custext2", CusText2),
    MTL_TEXT("custext3", CusText3),
    MTL_TEXT("custext4", CusText4),
    MTL_TEXT("custext5", CusText5),
    {"xqdate", [](clsMtl& m, const QString& t) { m.XQDate = t; },
     [](clsMtl& m) { return QVariant(m.XQDate.isEmpty() ? FmtDate(mdlSystem::Today()) : m.XQDate); }},
    {"sjjhdate", [](clsMtl& m, const QString& t) { m.SJJHDate = t; },
     [](clsMtl& m) { return QVariant(m.SJJHDate.isEmpty() ? QStringLiteral("1901-01-01") : m.SJJHDate); }},
    MTL_WHOLE("stopjs", StopJS),
    MTL_WHOLE("hourjf", HourJF),
    MTL_WHOLE("colorid", ColorID),
    MTL_WHOLE("sizegroupid", SizeGroupID),
    MTL_WHOLE("colorgroupid", ColorGroupID),
    MTL_NUMBER("js", JS),
    {"fzunit", [](clsMtl& m, const QString& t) { m.SetFZUnit(t); },
     [](clsMtl& m) { return QVariant(m.FZUnit()); }},
    {"uamount1", [](clsMtl& m, const QString& t) { m.SetUAmount1(serialNumber(t)); },
     [](clsMtl& m) { return QVariant(m.UAmount1()); }, [](clsMtl& m, double v) { m.SetUAmount1(v); }},
    {"uamount2", [](clsMtl& m, const QString& t) { m.SetUAmount2(serialNumber(t)); },
     [](clsMtl& m) { return QVariant(m.UAmount2()); }, [](clsMtl& m, double v) { m.SetUAmount2(v); }},
    {"ubamount", [](clsMtl& m, const QString& t) { m.SetUBAmount(serialNumber(t)); },
     [](clsMtl& m) { return QVariant(m.UBAmount()); }, [](clsMtl& m, double v) { m.SetUBAmount(v); }},
    // The stored quantity and price come after the unit figures and the list price they would
    // otherwise be derived from, so a stored line loads as it was stored.
    MTL_NUMBER("amount", Amount),
    {"uprice1", [](clsMtl& m, const QString& t) { m.SetUPrice1(serialNumber(t)); },
     [](clsMtl& m) { return QVariant(m.UPrice1()); }, [](clsMtl& m, double v) { m.SetUPrice1(v); }},
    {"cjprice", [](clsMtl& m, const QString& t) { m.SetCJPrice(serialNumber(t)); },
     [](clsMtl& m) { return QVariant(m.CJPrice()); }, [](clsMtl& m, double v) { m.SetCJPrice(v); }},
    MTL_WHOLE("printflag", PrintFlag),
    MTL_WHOLE("editflag", EditFlag),
};

#undef MTL_TEXT
#undef MTL_NUMBER
#undef MTL_WHOLE
#undef MTL_DERIVED

const SerialColumn* serialColumnOf(const QString& lowerName) {
    static const QHash<QString, const SerialColumn*> byName = [] {
        QHash<QString, const SerialColumn*> h;
        for (const SerialColumn& c : kSerialColumns)
            h.insert(QString::fromLatin1(c.name), &c);
        return h;
    }();
    return byName.value(lowerName, nullptr);
}

// The row's columns matched to the line's, kept while rows of the same columns follow one another:
// a line loaded per row would otherwise fold and look up every column name, and put the loads in
// order, once per row.
struct SerialLayout {
    std::vector<QString> names;
    std::vector<const SerialColumn*> cols;
    std::vector<int> loadOrder; // the fields with a load, in the load order (then the row's order)
};

// nameAt(i): the name of the row's field i. Shared: a column's load may read another row set and
// replace what is kept, while this one is still in use.
template <class NameAt>
std::shared_ptr<const SerialLayout> serialLayoutOf(int n, NameAt nameAt) {
    thread_local std::shared_ptr<const SerialLayout> kept;
    // The kept names are copies of the row set's own: the same text shared is the same name, found
    // without comparing the characters of every name of every row.
    bool same = kept && int(kept->names.size()) == n, shared = true;
    for (int i = 0; same && i < n; ++i) {
        const QString& a = kept->names[size_t(i)];
        const QString& b = nameAt(i);
        if (a.constData() == b.constData() && a.size() == b.size()) continue;
        shared = false;
        same = a == b;
    }
    if (same && !shared) {
        // The same names from another statement: kept as its texts, so its next rows share them.
        auto copy = std::make_shared<SerialLayout>(*kept);
        for (int i = 0; i < n; ++i)
            copy->names[size_t(i)] = nameAt(i);
        kept = std::move(copy);
    }
    if (!same) {
        auto made = std::make_shared<SerialLayout>();
        for (int i = 0; i < n; ++i) {
            made->names.push_back(nameAt(i));
            made->cols.push_back(serialColumnOf(made->names.back().toLower()));
            if (made->cols.back() && made->cols.back()->load) made->loadOrder.push_back(i);
        }
        std::stable_sort(made->loadOrder.begin(), made->loadOrder.end(),
                         [&](int a, int b) { return made->cols[size_t(a)] < made->cols[size_t(b)]; });
        kept = std::move(made);
    }
    return kept;
}

std::shared_ptr<const SerialLayout> serialLayoutOf(vdb::Recordset& rs) {
    return serialLayoutOf(rs.FieldCount(), [&](int i) -> const QString& { return rs.FieldName(i); });
}

void serialLogLoad(const QString& name, const vb::VbError& e) {
    vb::Err().Set(e.Number(), e.Description());
    mdlFile::WriteErrorLog(mdlFile::LogSource::Object(QStringLiteral("clsMtl")), QStringLiteral("Serial"),
                           QStringLiteral("sFiled=") + name,
                           QStringLiteral("可能是数据库字段长度不够") + e.Description());
}

// The matched columns in the load order; a number goes to a number column as it was read.
template <class ValueAt>
void serialLoad(clsMtl& line, const SerialLayout& layout, ValueAt valueAt) {
    for (const int i : layout.loadOrder) {
        const SerialColumn* col = layout.cols[size_t(i)];
        try {
            // A reference where the row keeps its values: not copied per field.
            decltype(auto) v = valueAt(i);
            double number = 0;
            if (col->loadNumber && !v.isValid())
                col->loadNumber(line, 0.0); // a Null reads as the empty text's 0, without making it
            else if (col->loadNumber && vdb::StoredNumber(v, &number))
                col->loadNumber(line, number);
            else
                col->load(line, v.isValid() ? mdlGridEx::GridCellText(v) : QString());
        } catch (const vb::VbError& e) {
            serialLogLoad(layout.names[size_t(i)], e);
        }
    }
}

} // namespace

void clsMtl::Serial(bool bLoad, vdb::Recordset& rs) {
    const int n = rs.FieldCount();
    const std::shared_ptr<const SerialLayout> kept = serialLayoutOf(rs);
    const SerialLayout& layout = *kept;
    if (bLoad) {
        // The record's values at once; without a current record each field is asked (and its
        // failure logged) as before.
        QVector<QVariant> values;
        try {
            values = rs.Values();
        } catch (const vb::VbError&) {
            values.clear();
        }
        if (values.size() >= n)
            serialLoad(*this, layout, [&](int i) -> const QVariant& { return values[i]; });
        else
            serialLoad(*this, layout, [&](int i) { return rs.Value(i); });
        return;
    }
    for (int i = 0; i < n; ++i) {
        const SerialColumn* col = layout.cols[size_t(i)];
        if (!col || !col->save) continue;
        const QVariant v = col->save(*this);
        QString why;
        // A value the row would refuse fails the whole row rather than leave the column unwritten.
        if (!rs.CanStore(i, v, &why)) throw vb::VbError(vb::ErrNo::TypeMismatch, why);
        rs.SetValue(i, v);
    }
}

void clsMtl::LoadCells(const QStringList& fields, const vdb::RowCells& cells) {
    const std::shared_ptr<const SerialLayout> kept =
        serialLayoutOf(int(fields.size()), [&](int i) -> const QString& { return fields[i]; });
    // What serialLoad does with a row's variants, each value taken as the engine holds it.
    QString text;
    for (const int i : kept->loadOrder) {
        const SerialColumn* col = kept->cols[size_t(i)];
        try {
            double number = 0;
            if (cells.isNull(i))
                col->load(*this, QString()); // a Null's cell text
            else if (col->loadNumber && cells.number(i, &number))
                col->loadNumber(*this, number);
            else if (cells.text(i, &text))
                col->load(*this, text);
            else
                col->load(*this, mdlGridEx::GridCellText(cells.value(i)));
        } catch (const vb::VbError& e) {
            serialLogLoad(kept->names[size_t(i)], e);
        }
    }
}

void clsMtl::LoadRow(const QStringList& fields, const QVector<QVariant>& values) {
    const std::shared_ptr<const SerialLayout> layout =
        serialLayoutOf(int(std::min(fields.size(), values.size())), [&](int i) -> const QString& { return fields[i]; });
    serialLoad(*this, *layout, [&](int i) -> const QVariant& { return values[i]; });
}
