#pragma once
// The speakers' mute switch through the ALSA simple mixer: element "Master" of the "default" device
// (on PulseAudio or PipeWire desktops this reaches the sound server). No card, no element or no
// switch: every operation does nothing, and ALSA's own complaints stay off the terminal.

#include "calls/MuteKeeper.h"

#include <QByteArray>

class TAlsaMixer final : public TSpeakerMixer {
public:
    explicit TAlsaMixer(QByteArray device = "default", QByteArray element = "Master");

    std::optional<bool> SpeakersMuted() override;
    bool SetSpeakersMuted(bool muted) override;

private:
    QByteArray device;
    QByteArray element;
};
