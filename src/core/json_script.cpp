#include "json_script.h"

#include "core/input_box.h"
#include "core/json.h"
#include "core/msg_box.h"
#include "core/string_builder.h"
#include "platform/vb/vb_error.h"

namespace {

// The evaluation that would begin while this many are in progress gives the nesting message.
constexpr int kMaxNesting = 41;

[[noreturn]] void objectRequired() {
    throw vb::VbError(424, QStringLiteral("Object required"));
}
[[noreturn]] void typeMismatch() {
    throw vb::VbError(vb::ErrNo::TypeMismatch, QStringLiteral("Type mismatch"));
}

// A value taken as text without evaluating it.
QString textOf(const QVariant& v) {
    if (!v.isValid() || vbv::IsEmpty(v)) return QString();
    if (v.typeId() == QMetaType::QString) return v.toString();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (JSON::IsNumber(v)) return JSON::NumberText(v);
    if (JSON::IsDate(v)) return JSON::DateText(v);
    typeMismatch();
}

struct NestingGuard {
    int& n;
    explicit NestingGuard(int& count) : n(count) { ++n; }
    ~NestingGuard() { --n; }
};

} // namespace

QString cJSONScript::Eval(const QString& sJSON) {
    const QVariant script = JSON::Parse(sJSON);
    const QString errors = JSON::ParseErrorText();
    if (!errors.isEmpty() || !script.isValid()) {
        MsgBox(errors, vbExclamation, QStringLiteral("Parser Error"));
        return QString();
    }
    if (const DictionaryPtr d = vbv::AsDictionary(script)) {
        if (d->Count() > 0) objectRequired();
        return QString();
    }
    cStringBuilder out;
    for (const QVariant& item : *vbv::AsCollection(script)) {
        if (!item.isValid())
            out.Append(QStringLiteral("null"));
        else if (item.typeId() == QMetaType::QString)
            out.Append(item.toString());
        else if (JSON::IsDate(item))
            out.Append(JSON::DateText(item));
        else if (vbv::AsDictionary(item) || vbv::AsCollection(item))
            out.Append(ExecCommand(item));
        else
            objectRequired();
    }
    return out.toString();
}

QString cJSONScript::ExecCommand(const QVariant& obj) {
    if (m_nesting >= kMaxNesting) return QStringLiteral("ERROR: Nesting level exceeded.");
    NestingGuard guard(m_nesting);

    if (!obj.isValid()) return QStringLiteral("null");
    if (vbv::IsEmpty(obj)) return QString();
    if (obj.typeId() == QMetaType::QString) return obj.toString();
    if (obj.typeId() == QMetaType::Bool)
        return obj.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (JSON::IsDate(obj)) return JSON::DateText(obj);
    if (JSON::IsNumber(obj)) return JSON::NumberText(obj);
    if (const CollectionPtr c = vbv::AsCollection(obj)) {
        cStringBuilder out;
        for (const QVariant& item : *c)
            out.Append(ExecCommand(item));
        return out.toString();
    }
    if (const DictionaryPtr d = vbv::AsDictionary(obj)) {
        cStringBuilder out;
        // A copy of the members: a command may not change the object, but a variable might hold it.
        const Dictionary members = *d;
        for (int i = 0; i < members.Count(); ++i)
            out.Append(member(members.KeyAt(i), members.ValueAt(i)));
        return out.toString();
    }
    return QString();
}

QString cJSONScript::member(const QString& key, const QVariant& value) {
    const bool isText = value.typeId() == QMetaType::QString;
    const DictionaryPtr argDict = vbv::AsDictionary(value);
    if (!isText && !argDict && !vbv::AsCollection(value)) objectRequired();

    // A named argument; a missing one is the empty value. Commands with arguments need an object.
    auto arg = [&](const char* name) -> QVariant {
        if (!argDict) objectRequired();
        return argDict->Item(QString::fromLatin1(name));
    };
    auto eval = [&](const char* name) { return ExecCommand(arg(name)); };

    const QString command = key.toLower();
    if (command == QLatin1String("alert")) {
        const QString message = eval("message");
        const QString title = eval("title");
        MsgBox(message, vbInformation, title);
        return QString();
    }
    if (command == QLatin1String("input")) {
        const QString prompt = eval("prompt");
        const QString title = eval("title");
        const QString defaultText = eval("default");
        return InputBox(prompt, title, defaultText);
    }
    if (command == QLatin1String("switch")) {
        QString result = eval("default");
        const QString wanted = eval("case").toLower();
        const CollectionPtr items = vbv::AsCollection(arg("items"));
        if (!items) objectRequired();
        for (const QVariant& entry : *items) {
            const DictionaryPtr e = vbv::AsDictionary(entry);
            if (!e) objectRequired();
            if (textOf(e->Item(QStringLiteral("case"))).toLower() == wanted) {
                result = ExecCommand(e->Item(QStringLiteral("return")));
                break;
            }
        }
        return result;
    }
    if (command == QLatin1String("set")) {
        const QString name = textOf(arg("name"));
        m_vars.Set(name, ExecCommand(arg("value")));
        return QString();
    }
    if (command == QLatin1String("get")) {
        QString t = ExecCommand(m_vars.Item(textOf(arg("name"))));
        if (t.isEmpty()) t = eval("default");
        return t;
    }
    if (command == QLatin1String("if")) {
        const QString a = eval("value1");
        const QString b = eval("value2");
        const QString type = textOf(arg("type")).toLower();
        bool holds = false;
        if (type == QLatin1String("eq"))
            holds = a.compare(b, Qt::CaseInsensitive) == 0;
        else if (type == QLatin1String("gt"))
            holds = a.compare(b) > 0;
        else if (type == QLatin1String("lt"))
            holds = a.compare(b) < 0;
        else if (type == QLatin1String("gte"))
            holds = a.compare(b) >= 0;
        else if (type == QLatin1String("lte"))
            holds = a.compare(b) <= 0;
        return eval(holds ? "true" : "false");
    }
    if (command == QLatin1String("return")) {
        if (!isText) typeMismatch();
        return value.toString();
    }
    QString args;
    if (isText) {
        args = value.toString();
    } else if (argDict) {
        QStringList parts;
        for (int i = 0; i < argDict->Count(); ++i)
            parts << textOf(argDict->ValueAt(i));
        args = parts.join(u',');
    }
    return QStringLiteral("<%") + key.toUpper() + u'(' + args + QStringLiteral(")%>");
}
