#pragma once
// The version texts the program compares: the version file of the product site and the Skype
// client's version. The version file comes over plain HTTP from outside, so nothing in it is trusted:
// whatever cannot be read is reported as a problem and names no newer version.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace VersionFile {

// The version file "1.0.2.0^ x^ http://...~": the latest version, an unused field and the download
// address. Each "^" is followed by one character that is skipped; the address ends at "~".
struct TContents {
    QString latest;
    QString downloadAddress;
};

struct TReadResult {
    std::optional<TContents> contents;
    QString problem; // why the file was not read; empty when it was
};

TReadResult Read(const QByteArray &body);

// Dot-separated decimal numbers; nothing when a part is empty or not a number.
std::optional<QList<int>> Numbers(const QString &version);

enum class TNews { Newer, UpToDate, Unreadable };

// Compares the latest version with the program's own part by part, over as many parts as the own
// version has (further parts of the latest are not looked at). A latest version that is not numbers,
// or has fewer parts than the own one, is Unreadable.
TNews Compare(const QString &own, const QString &latest);

// Whether a Skype client of this version serves voicemail and call forwarding: major and minor are
// (1, 3) or later. Nothing when the text does not start with two numbers.
std::optional<bool> SkypeVersionNewEnough(const QByteArray &version);

} // namespace VersionFile
