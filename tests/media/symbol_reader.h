#pragma once
// Reads drawn symbols back with zbarimg and compares the decoded bytes with what was encoded.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace mediatest {

struct ReadCase {
    QString label;    // names the symbol in a failure
    QImage picture;   // as the encoder drew it
    QByteArray bytes; // what a reader must decode
};

// Each picture is scaled up (whole pixels, quiet zones kept) and saved as PNG; all are read by one
// zbarimg run, and read again one by one when the whole does not match, to name the failing ones.
void ExpectReadBack(const QList<ReadCase>& cases, int scaleX, int scaleY);

} // namespace mediatest
