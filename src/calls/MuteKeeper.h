#pragma once
// The speaker and microphone mute around forwarded calls. The program mutes only what the user left
// on and un-mutes only what it muted itself, so the user's own settings survive a forwarding and the
// program's end; the speakers' mute switch is touched, never their volume.

#include <optional>

class TSettingsStore;
class TSkypeControl;
class TTraceLog;

// The speaker output of the system's mixer. Without a sound card every operation does nothing.
class TSpeakerMixer {
public:
    virtual ~TSpeakerMixer() = default;
    // The mute switch of the speakers; none when there is no mixer or no switch.
    virtual std::optional<bool> SpeakersMuted() = 0;
    // Sets the switch; false when there is nothing to set.
    virtual bool SetSpeakersMuted(bool muted) = 0;
};

class TNoMixer final : public TSpeakerMixer {
public:
    std::optional<bool> SpeakersMuted() override { return std::nullopt; }
    bool SetSpeakersMuted(bool) override { return false; }
};

class TMuteKeeper {
public:
    TMuteKeeper(TSettingsStore &settings, TSkypeControl &skype, TSpeakerMixer &mixer, TTraceLog &log);

    // The program's own mute: true mutes the speakers when MuteSpeakers is set and they are on; false
    // un-mutes them only when the program muted them.
    void SetSpeakerMute(bool mute);
    // The Maintenance menu's items: the user's own wish. Muting still follows MuteSpeakers.
    void TBMnuMuteSpeakersClick();
    void TBMnuUnMuteSpeakersClick();
    // "SET MUTE ON" unless Skype reported the microphone muted already.
    void MuteMicrophone();
    // "SET MUTE OFF" when the program muted the microphone and the user has not changed it since.
    void RestoreMicrophone();
    // Both of the above that apply: the end of a forwarding and the program's close.
    void RestoreAll();
    // Skype's MUTE notification.
    void MicrophoneReported(bool muted);

    bool SpeakersMutedByProgram() const { return speakersMutedByProgram; }
    bool MicrophoneMutedByProgram() const { return micMutedByProgram; }

private:
    bool MuteSpeakersWanted() const;

    TSettingsStore &settings;
    TSkypeControl &skype;
    TSpeakerMixer &mixer;
    TTraceLog &log;
    bool speakersMutedByProgram = false;
    bool micMutedByProgram = false;
    std::optional<bool> micMuted; // as Skype last reported it
};
