#pragma once
// The addresses of the product's web pages that the browser page and the menu open. The product
// site follows ORVI_SITE_URL (tests and the demo point it at loopback); the others are fixed.

#include "presence/SiteDefaults.h"

#include <QString>
#include <QUrl>

namespace BrowserSites {

inline QString Home() {
    return SiteDefaults::ProductSiteUrl();
}
inline QString Community() {
    return SiteDefaults::ProductSiteUrl() + QStringLiteral("/community/");
}
inline QString PluginSite() {
    return QStringLiteral("http://plugin.orvi.net");
}
inline QString Faq() {
    return SiteDefaults::ProductSiteUrl() + QStringLiteral("/faq/?fuse=faq");
}
inline QString SkypeCommunity() {
    return QStringLiteral("https://community.skype.com");
}
inline QString SkypeOutCredit() {
    return QStringLiteral("https://secure.skype.com/store/skypeout");
}
inline QString SupportForum() {
    return PluginSite() + QStringLiteral("/forum/");
}
inline QString BugReportMail() {
    return QStringLiteral("mailto:support@orvi.net?subject=Bug report&body=Please describe bug.");
}
// The web tool of the plugin site for this user; the handle is percent-encoded, as any text in a query.
inline QString WebTools(const QByteArray &userHandle) {
    return PluginSite() + QStringLiteral("/?fuse=webtool&username=") +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(userHandle)));
}

} // namespace BrowserSites
