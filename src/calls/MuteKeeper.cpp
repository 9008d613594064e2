/*
 * Keeps the speaker and microphone mute so that the program only undoes a mute it set itself.
 * Speakers are switched through TSpeakerMixer, and a flag records whether the program's own mute
 * succeeded. The microphone is muted by Skype commands, and Skype's MUTE reply comes back into
 * MicrophoneReported, sometimes inside the send. RestoreAll undoes both mutes.
 */
#include "calls/MuteKeeper.h"

#include "settings/SettingsStore.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"

TMuteKeeper::TMuteKeeper(TSettingsStore &settings, TSkypeControl &skype, TSpeakerMixer &mixer, TTraceLog &log)
    : settings(settings), skype(skype), mixer(mixer), log(log) {}

bool TMuteKeeper::MuteSpeakersWanted() const {
    return settings.CurrentOwner().CallForwarding().MuteSpeakers();
}

void TMuteKeeper::SetSpeakerMute(bool mute) {
    Guarded(log, [&] {
        if (mute) {
            // Mutes only when MuteSpeakers is set and the switch reads off. An absent switch
            // (nullopt) is unequal to false, so nothing is muted then.
            if (!MuteSpeakersWanted() || mixer.SpeakersMuted() != false) return;
            // Records the mixer's result, so a set that did nothing is never undone later.
            speakersMutedByProgram = mixer.SetSpeakersMuted(true);
            return;
        }
        if (!speakersMutedByProgram) return;
        speakersMutedByProgram = false;
        mixer.SetSpeakersMuted(false);
    });
}

void TMuteKeeper::TBMnuMuteSpeakersClick() {
    Guarded(log, [&] {
        if (MuteSpeakersWanted()) mixer.SetSpeakersMuted(true);
    });
}

void TMuteKeeper::TBMnuUnMuteSpeakersClick() {
    Guarded(log, [&] {
        // The user's own un-mute drops the program's claim, so a later SetSpeakerMute(false)
        // leaves the speakers alone.
        speakersMutedByProgram = false;
        mixer.SetSpeakersMuted(false);
    });
}

void TMuteKeeper::MuteMicrophone() {
    // micMuted is empty until Skype reports, and an unknown state still sends the mute.
    if (micMuted == true) return;
    // Set first: Skype's "MUTE ON" reply is handled inside the send.
    micMutedByProgram = true;
    micMuted = true;
    skype.SetMute(true);
}

void TMuteKeeper::RestoreMicrophone() {
    if (!micMutedByProgram) return;
    micMutedByProgram = false;
    micMuted = false;
    skype.SetMute(false);
}

void TMuteKeeper::RestoreAll() {
    SetSpeakerMute(false);
    RestoreMicrophone();
}

void TMuteKeeper::MicrophoneReported(bool muted) {
    // The user un-muted the microphone: it is theirs again.
    if (!muted) micMutedByProgram = false;
    // A report of muted keeps micMutedByProgram as it was.
    micMuted = muted;
}
