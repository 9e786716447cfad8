#pragma once
// One database file of a list (its identifying fields, its location, a derived file name and a
// connection opened on first use), and the ordered list of such entries keyed by ID ("12K").
#include "platform/db/vollex11_conn.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class clsDbList {
public:
    int ID = 0;
    QString name; // a file path whose base name forms FileName
    QString Year;
    int RgnID = 0;
    QString Province; // the folder part of FileName
    QString Connect;  // the database file DbTool opens
    QString PriceUse;
    int ProfID = 0;
    QString ProfCode;
    QString ProfName;
    QString DftRateDe;
    QString DftRateQd;
    int QdkID = 0;

    // The entry's connection to Connect (an SQLite file), made and opened on the first read. A
    // connection that failed to open is kept and given all the same: its LastError tells why.
    std::shared_ptr<Vollex11Conn> DbTool();
    void SetDbTool(std::shared_ptr<Vollex11Conn> vNewValue) { m_conn = std::move(vNewValue); }

    // Province, "\", the base name of name (last path element without extension), ".cfg".
    QString FileName() const;

private:
    std::shared_ptr<Vollex11Conn> m_conn;
};

using clsDbListPtr = std::shared_ptr<clsDbList>;

class clsDbLists {
public:
    // Adds at the end under the key made of the ID at this moment; a taken key fails with 457 and
    // leaves the list unchanged.
    void Add(clsDbListPtr cDbList);
    // A position from 1 (error 9 outside) or a key such as "12K" (error 5 when missing).
    clsDbListPtr Item(int position) const;
    clsDbListPtr Item(const QString& key) const;
    clsDbListPtr Item(const QVariant& vntIndexKey) const;
    int Count() const { return int(m_items.size()); }
    void Remove(int position);
    void Remove(const QString& key);
    void Remove(const QVariant& vntIndexKey);
    void Clear();
    // A new list holding the same entry objects in the same order.
    std::shared_ptr<clsDbLists> Clone() const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    static QString KeyOf(int id) { return QString::number(id) + u'K'; }

private:
    int indexOf(const QString& key) const; // 0-based, -1 when missing
    int indexAt(const QVariant& vntIndexKey) const;
    std::vector<clsDbListPtr> m_items;
    std::vector<QString> m_keys;
};
