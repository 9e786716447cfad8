#pragma once
// Stateless text helpers used by windows all over the program: search codes of pinyin initials,
// line-break removal, amounts in Chinese capital numerals, next codes and percent-encoding.
#include <QString>
#include <QStringList>

namespace mdlString {

// One character per 16-bit unit of the name: the upper-case pinyin initial of a first-level hanzi,
// "Z" for every code-page-936 character from 0xD4D1 up, a Latin letter as it stands, "*" otherwise.
QString GetPYFirstLetters(const QString& text);

// The text without its CR and LF characters.
QString StripCRLF(const QString& text);

// The amount rounded to hundredths (halves away from zero) in capital numerals, e.g. 壹仟零伍元整;
// the empty text for 17 or more integer digits or an amount that is no finite number.
QString MoneyToChinese(double amount);

// The code after the given one: the digits from the first digit on, counted up and padded to the
// length of that tail (AB0012 gives AB0013, AB12C3 gives AB0013); "1" for a code without digits.
QString GetNextCode(const QString& code);

// Every character above 127 percent-encoded as UTF-8 with upper-case hex digits; ASCII unchanged.
QString UrlEncodeUtf8(const QString& text);

// A comma list of IDs from configuration or stored rights, rebuilt from the whole numbers in it
// ("12, 15,x,3" gives "12,15,3"); anything that is no whole number is dropped, so the list can be
// put into an In condition without carrying SQL of its own.
QString IdList(const QString& text);

// The names of a comma list of user names ("a,b," gives a and b), each trimmed, empty ones left out.
QStringList NameListItems(const QString& list);
// Whether a comma list of user names holds the name as one whole entry (exact, with letter case), so
// that "Li" is not found in "Lili,"; an empty name is never found.
bool NameListHas(const QString& list, const QString& name);

} // namespace mdlString
