#pragma once
// Opens an address in the user's default web browser. The platform finds and starts the browser behind
// TDefaultBrowserSource; telling the user when that fails is done here.

#include <QString>

class TPrompts;

class TDefaultBrowserSource {
public:
    enum class TLaunchResult { Launched, NoBrowser, Failed };

    virtual ~TDefaultBrowserSource() = default;
    // Starts the default web browser on the address, given to it as one argument and without a shell.
    // NoBrowser when none is registered, Failed when the one registered could not be started.
    virtual TLaunchResult OpenInBrowser(const QString &url) const = 0;
};

class TpvlUrl {
public:
    using TLaunchResult = TDefaultBrowserSource::TLaunchResult;

    TpvlUrl(const TDefaultBrowserSource &source, TPrompts &prompts);

    // Address to open.
    QString Url;

    // Starts the default browser on Url. No registered browser: nothing happens. A browser that cannot be
    // started: "Couldn't launch default browser" is shown.
    TLaunchResult LaunchDefaultBrowser();

private:
    const TDefaultBrowserSource &source;
    TPrompts &prompts;
};
