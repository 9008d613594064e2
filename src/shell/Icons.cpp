/*
 * Turns picture names and numbered indexes into QIcons drawn from the SVG resources compiled into
 * the program. Two small tables map index numbers to file names. A linear search turns an index
 * into a name; an index with no entry gives an empty name and so an empty QIcon. Every picture is
 * loaded through Named, which registers the resources first and then builds the
 * ":/icons/<name>.svg" path.
 */
#include "shell/Icons.h"

#include <array>
#include <utility>

// The resource file is compiled into the static library; nothing else refers to it, so the linker
// would drop it unless it is registered explicitly.
static void RegisterIconResources() {
    // A function-local static runs Q_INIT_RESOURCE only on the first call, even when several
    // threads arrive at once.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
}

namespace {

template <std::size_t N>
QString NameByIndex(const std::array<std::pair<int, const char *>, N> &table, int index) {
    // The search is linear, and the first matching entry wins. Index 2, for example, matches
    // nothing in StatusImages, so an empty QString comes back.
    for (const auto &[number, name] : table)
        if (number == index) return QLatin1String(name);
    return {};
}

template <std::size_t N> QIcon ByIndex(const std::array<std::pair<int, const char *>, N> &table, int index) {
    const QString name = NameByIndex(table, index);
    return name.isEmpty() ? QIcon() : OrviIcons::Named(name);
}

constexpr std::array<std::pair<int, const char *>, 11> StatusImages{{
    {0, "skypeme"},
    {1, "dnd"},
    {3, "oncall"},
    {4, "na"},
    {5, "offline"},
    {6, "online"},
    {7, "away"},
    {8, "pending"},
    {9, "page_callforwarding"},
    {10, "unknown"},
    {11, "page_browsersync"},
}};

constexpr std::array<std::pair<int, const char *>, 5> BrowserImages{{
    {7, "connected"},
    {8, "notconnected"},
    {21, "syncon"},
    {22, "syncoff"},
    {23, "syncinviting"},
}};

} // namespace

namespace OrviIcons {

QIcon Named(const QString &name) {
    RegisterIconResources();
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

QIcon StatusImage(int index) {
    return ByIndex(StatusImages, index);
}

QString StatusImageName(int index) {
    return NameByIndex(StatusImages, index);
}

QIcon BrowserImage(int index) {
    return ByIndex(BrowserImages, index);
}

QIcon ProgramIcon() {
    return Named(QStringLiteral("orvi"));
}

QIcon Themed(const QString &themeName, const QString &fallbackName) {
    return QIcon::fromTheme(themeName, Named(fallbackName));
}

} // namespace OrviIcons
