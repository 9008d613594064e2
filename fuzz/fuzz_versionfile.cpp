// Reads arbitrary bytes as the version file and compares what it names with the program's version;
// a file that reads must name a version that is numbers and a download address that is not empty.

#include "extras/SafeLinks.h"
#include "extras/VersionFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const VersionFile::TReadResult read = VersionFile::Read(body);
    (void)VersionFile::SkypeVersionNewEnough(body);
    if (!read.contents) {
        if (read.problem.isEmpty()) std::abort(); // a file that does not read says why
        return 0;
    }
    if (!VersionFile::Numbers(read.contents->latest) || read.contents->downloadAddress.isEmpty())
        std::abort();
    (void)VersionFile::Compare(QStringLiteral("1.0.0.0"), read.contents->latest);
    // A version compared with itself is never newer.
    if (VersionFile::Compare(read.contents->latest, read.contents->latest) == VersionFile::TNews::Newer)
        std::abort();
    (void)SafeLinks::IsWebAddress(read.contents->downloadAddress);
    (void)SafeLinks::PhoneTarget(read.contents->downloadAddress);
    return 0;
}
