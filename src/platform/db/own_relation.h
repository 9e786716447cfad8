#pragma once
// A table or view of the account set itself, as its engine's catalogue holds it: one of its own
// schema, not a temporary one standing in for it, nor another schema's or the engine's own.
#include <QString>
#include <optional>

namespace vdb {

class Vollex11Conn;

struct OwnRelation {
    bool view = false;
    QString viewText; // a view's stored statement, to be read before it is trusted
};

// Nothing when the name is none of the account set's own tables and views, or when the engine
// reads whatever its module says (a virtual table), or when the catalogue cannot be read.
std::optional<OwnRelation> ReadOwnRelation(Vollex11Conn& conn, const QString& name);

} // namespace vdb
