#pragma once
// Display of raw cell text: VB-style number and date formats, and value lists ("#n;text|...").
#include <QString>
#include <QVector>

namespace vgrid {

// Applies a VB-style format ("0.00", "#,##0.00", "0%", "yyyy-mm-dd") to raw text. Text that is not
// a number (or date, for date formats) is returned unchanged. An empty format returns the text.
QString FormatCellText(const QString& text, const QString& format, int dataType);

// A value list as set through ColComboList / ComboList.
struct ComboList {
    struct Item {
        QString data; // the "#n" number (empty when the entry has none)
        QString text; // what the list shows
        bool hasData = false;
    };
    QVector<Item> items;
    bool editable = false; // a leading "|": free text allowed
    bool button = false;   // "...": the cell gets a button instead of an editor

    static ComboList Parse(const QString& def);
    bool IsEmpty() const { return items.isEmpty() && !button; }
    // The text shown for a stored value (the entry's text when the value is one of the "#n").
    QString DisplayFor(const QString& stored) const;
    // Index of the entry whose stored value (the number, or else the text) equals `stored`; -1 none.
    int IndexOfStored(const QString& stored) const;
    QString StoredAt(int index) const;
};

} // namespace vgrid
