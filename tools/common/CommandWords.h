#pragma once
// Reading a Skype API command word by word, shared by the simulated client and the XMPP bridge so
// that both read a command the way Skype does.

#include <QString>
#include <QStringList>

namespace CommandWords {

// Cuts the first word off rest the way Skype's own tokenizer does: leading blanks skipped, the
// blanks after the word consumed, inner and trailing blanks of the rest kept.
inline QString TakeWord(QString &rest) {
    qsizetype start = 0;
    while (start < rest.size() && rest.at(start) == QLatin1Char(' '))
        ++start;
    qsizetype end = start;
    while (end < rest.size() && rest.at(end) != QLatin1Char(' '))
        ++end;
    const QString word = rest.mid(start, end - start);
    while (end < rest.size() && rest.at(end) == QLatin1Char(' '))
        ++end;
    rest = rest.mid(end);
    return word;
}

// The next word as a number of zero or more; -1 when it is none.
inline int TakeNumber(QString &rest) {
    bool ok = false;
    const int number = TakeWord(rest).toInt(&ok);
    return ok && number >= 0 ? number : -1;
}

// A reply that lists items: "WORD a, b, c", or the word alone when there are none.
inline QString List(const QString &word, const QStringList &items) {
    return items.isEmpty() ? word : word + QLatin1Char(' ') + items.join(QStringLiteral(", "));
}

} // namespace CommandWords
