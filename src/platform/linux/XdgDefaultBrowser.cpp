#include "platform/linux/XdgDefaultBrowser.h"

// GLib names a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace {
struct TUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using TAppInfo = std::unique_ptr<GAppInfo, TUnref>;

TAppInfo DefaultBrowser() {
    if (TAppInfo app{g_app_info_get_default_for_uri_scheme("http")}) return app;
    // A handler of text/html that cannot take an address (only files) is no browser.
    return TAppInfo{g_app_info_get_default_for_type("text/html", TRUE)};
}
} // namespace

TXdgDefaultBrowser::TLaunchResult TXdgDefaultBrowser::OpenInBrowser(const QString &url) const {
    const TAppInfo app = DefaultBrowser();
    if (!app) return TLaunchResult::NoBrowser;
    const QByteArray address = url.toUtf8();
    GList uris{const_cast<char *>(address.constData()), nullptr, nullptr};
    GError *error = nullptr;
    const bool launched = g_app_info_launch_uris(app.get(), &uris, nullptr, &error);
    g_clear_error(&error);
    return launched ? TLaunchResult::Launched : TLaunchResult::Failed;
}
