#pragma once
// The default browser of an XDG desktop, found and started by GIO: the default handler of http
// addresses, else of text/html, by the whole rule set (the user's and the system's mimeapps.list
// defaults and added associations, then the applications that declare the type).

#include "sysutil/pvlUrl.h"

class TXdgDefaultBrowser final : public TDefaultBrowserSource {
public:
    TLaunchResult OpenInBrowser(const QString &url) const override;
};
