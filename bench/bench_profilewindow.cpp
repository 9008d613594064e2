// The profile window of a user whose twenty fields hold 1 MB each (a peer can send that much): the
// window as the program builds it, with each field cut to what a row shows, against the same window
// with the fields whole. Prints the time to build, show and lay out each, the resident memory each
// adds, and the ratios. Takes the field size in characters (default 1 MB; the whole fields then take
// a minute or more to lay out).

#include "extras/ProfileDisplay.h"
#include "extras/SkypeProfilefrm.h"
#include "settings/Settings5.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {
constexpr qsizetype DefaultFieldSize = 1024 * 1024;

double ResidentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct TFigures {
    double ms;
    double residentMB;
};

// Builds the window, shows it and lets it lay out; the window stays open until the end of the run, so
// that what it holds still counts.
TFigures Show(const TProfileWindow &window, std::vector<std::unique_ptr<TSkypeProfileForm>> &open) {
    const double before = ResidentMB();
    QElapsedTimer timer;
    timer.start();
    open.push_back(std::make_unique<TSkypeProfileForm>(window));
    open.back()->show();
    QApplication::processEvents();
    return {double(timer.nsecsElapsed()) / 1e6, ResidentMB() - before};
}
} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qsizetype fieldSize = argc > 1 ? QByteArray(argv[1]).toLongLong() : DefaultFieldSize;
    const TXMLSettingsType root = NewSettings();
    const TXMLUserType user = root.Owner().Add().ContactsList().Add();
    const QString field(std::max<qsizetype>(fieldSize, 1), QLatin1Char('x'));
    for (bool (TXMLUserType::*set)(const QString &) const :
         {&TXMLUserType::SetHANDLE,       &TXMLUserType::SetFULLNAME,
          &TXMLUserType::SetBIRTHDAY,     &TXMLUserType::SetSEX,
          &TXMLUserType::SetLANGUAGE,     &TXMLUserType::SetCOUNTRY,
          &TXMLUserType::SetPROVINCE,     &TXMLUserType::SetCITY,
          &TXMLUserType::SetPHONE_HOME,   &TXMLUserType::SetPHONE_OFFICE,
          &TXMLUserType::SetPHONE_MOBILE, &TXMLUserType::SetHOMEPAGE,
          &TXMLUserType::SetABOUT,        &TXMLUserType::SetHASCALLEQUIPMENT,
          &TXMLUserType::SetBUDDYSTATUS,  &TXMLUserType::SetISAUTHORIZED,
          &TXMLUserType::SetISBLOCKED,    &TXMLUserType::SetDISPLAYNAME,
          &TXMLUserType::SetONLINESTATUS, &TXMLUserType::SetLASTONLINETIMESTAMP})
        (user.*set)(field);

    const TProfileWindow cut = TProfileDisplay::Window(user);
    TProfileWindow whole = cut;
    for (TProfileRow &row : whole.rows)
        row.value = field;

    std::vector<std::unique_ptr<TSkypeProfileForm>> open;
    const TFigures shown = Show(cut, open);
    const TFigures full = Show(whole, open);
    std::printf("profile window, twenty fields of %lld characters each\n",
                static_cast<long long>(field.size()));
    std::printf("  as shown (fields cut): %9.1f ms  %7.1f MB resident added\n", shown.ms, shown.residentMB);
    std::printf("  fields whole:          %9.1f ms  %7.1f MB resident added\n", full.ms, full.residentMB);
    std::printf("  ratio whole / shown:   %9.1f x time\n", full.ms / std::max(shown.ms, 0.001));
    return 0;
}
