#pragma once
// A small command language written in JSON that gives a text. A script is an array whose texts go
// to the output as they stand and whose command objects each give a text:
//   alert, input, switch, set, get, if, return; any other key becomes the placeholder
//   "<%KEY(args)%>" for a later step to fill.
// Variables live as long as the evaluator. Runs on the user-interface thread (message and input
// boxes). A script that is not plain texts and objects fails with vb::VbError (424 Object required,
// 13 Type mismatch); variables set before the failure stay set.
#include "core/vb_collections.h"

#include <QString>
#include <QVariant>

class cJSONScript {
public:
    // The script's output; the empty text after showing "Parser Error" for a script that does not
    // read cleanly.
    QString Eval(const QString& sJSON);
    // The output of one value of a parsed script.
    QString ExecCommand(const QVariant& obj);

    // Evaluations in progress (0 while idle).
    int NestingLevel() const { return m_nesting; }

private:
    QString member(const QString& key, const QVariant& value);
    Dictionary m_vars;
    int m_nesting = 0;
};
