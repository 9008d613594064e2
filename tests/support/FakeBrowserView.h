#pragma once
// A browser view that records what it was asked to do; a test plays the browser's events.

#include "browser/BrowserView.h"

#include <QStringList>

class TFakeBrowserView final : public TBrowserView {
public:
    QList<QUrl> navigated;
    QStringList buttons; // "back", "forward", "stop", "refresh", in order
    QUrl location;

    void Navigate(const QUrl &url) override { navigated.append(url); }
    void GoBack() override { buttons.append(QStringLiteral("back")); }
    void GoForward() override { buttons.append(QStringLiteral("forward")); }
    void Stop() override { buttons.append(QStringLiteral("stop")); }
    void Refresh() override { buttons.append(QStringLiteral("refresh")); }
    QUrl LocationURL() const override { return location; }

    // The browser reached an address.
    void Complete(const QString &address) {
        location = QUrl(address);
        if (OnNavigateComplete) OnNavigateComplete(location);
    }
};
