#pragma once
// Prompts answered from a queue; every prompt shown is recorded for the test to read.

#include "shell/Prompts.h"

#include <QList>
#include <QQueue>

#include <functional>
#include <utility>

struct TShownPrompt {
    QString kind; // "inform", "confirm", "askText" or "pickContact"
    QString caption;
    QString text;
    TPrompts::TIcon icon = TPrompts::TIcon::None;
};

class TScriptedPrompts final : public TPrompts {
public:
    QQueue<bool> confirmAnswers;                // empty queue answers no
    QQueue<std::optional<QString>> textAnswers; // empty queue answers cancel
    QList<TShownPrompt> shown;
    // Runs while a question is open, before it is answered (what arrives while the user reads it).
    std::function<void()> whileConfirmOpen;
    // PickContact: the position in the offered list to choose (nothing: cancel; empty queue: cancel),
    // and every list offered.
    QQueue<std::optional<int>> pickAnswers;
    QList<TContactChoices> offeredChoices;

    void Inform(const QString &caption, const QString &text, TIcon icon) override {
        shown.append({QStringLiteral("inform"), caption, text, icon});
    }
    bool Confirm(const QString &caption, const QString &text, TIcon icon) override {
        shown.append({QStringLiteral("confirm"), caption, text, icon});
        if (whileConfirmOpen) std::exchange(whileConfirmOpen, nullptr)();
        return confirmAnswers.isEmpty() ? false : confirmAnswers.dequeue();
    }
    std::optional<QString> AskText(const QString &caption, const QString &prompt, const QString &) override {
        shown.append({QStringLiteral("askText"), caption, prompt, TIcon::None});
        return textAnswers.isEmpty() ? std::nullopt : textAnswers.dequeue();
    }
    std::optional<QByteArray> PickContact(const QString &caption, const QString &prompt,
                                          const TContactChoices &choices) override {
        shown.append({QStringLiteral("pickContact"), caption, prompt, TIcon::None});
        offeredChoices.append(choices);
        const std::optional<int> pick = pickAnswers.isEmpty() ? std::nullopt : pickAnswers.dequeue();
        if (!pick || *pick < 0 || *pick >= choices.size()) return std::nullopt;
        return choices.at(*pick).handle;
    }

    // ---- The extras' windows: recorded (in shown too, under kinds "newVersion", "splash", "profile",
    // "groupPick") and answered from queues (empty: Cancel, box not ticked) ----
    QQueue<bool> newVersionAnswers;
    QList<TNewVersionRequest> newVersionBoxes;
    QQueue<bool> splashAnswers;
    QList<TSplashRequest> splashes;
    QList<TProfileWindow> profiles;
    QQueue<TGroupPickResult> groupPickAnswers;
    QList<TGroupPickRequest> groupPicks;
    // Runs while a window of the extras is open (the test plays timers that fire meanwhile).
    std::function<void()> whileOpen;

    bool ShowNewVersion(const TNewVersionRequest &request) override {
        newVersionBoxes.append(request);
        shown.append({QStringLiteral("newVersion"), request.caption, request.message, TIcon::None});
        WhileOpen();
        return newVersionAnswers.isEmpty() ? false : newVersionAnswers.dequeue();
    }
    bool ShowSplash(const TSplashRequest &request) override {
        splashes.append(request);
        shown.append({QStringLiteral("splash"), request.caption, request.text, TIcon::None});
        WhileOpen();
        return splashAnswers.isEmpty() ? false : splashAnswers.dequeue();
    }
    void ShowSkypeProfile(const TProfileWindow &window) override {
        profiles.append(window);
        shown.append({QStringLiteral("profile"), window.caption, QString(), TIcon::None});
        WhileOpen();
    }
    TGroupPickResult PickContacts(const TGroupPickRequest &request) override {
        groupPicks.append(request);
        shown.append(
            {QStringLiteral("groupPick"), request.caption, request.message.value_or(QString()), TIcon::None});
        WhileOpen();
        return groupPickAnswers.isEmpty() ? TGroupPickResult{} : groupPickAnswers.dequeue();
    }

private:
    void WhileOpen() {
        if (!whileOpen) return;
        const std::function<void()> once = std::exchange(whileOpen, {});
        once();
    }
};
