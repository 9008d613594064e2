#include "platform/linux/AlsaMixer.h"

#include <alsa/asoundlib.h>

#include <functional>
#include <utility>

namespace {
// ALSA prints its errors on stderr unless a handler takes them.
void Quiet(const char *, int, const char *, int, const char *, ...) {}

// Runs the work on the playback switch of the element, opened for this one use (a card that comes
// or goes between uses is seen); false when there is no such switch.
bool WithSwitch(const QByteArray &device, const QByteArray &element,
                const std::function<void(snd_mixer_elem_t *)> &work) {
    snd_lib_error_set_handler(&Quiet);
    snd_mixer_t *mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0) return false;
    bool done = false;
    if (snd_mixer_attach(mixer, device.constData()) >= 0 &&
        snd_mixer_selem_register(mixer, nullptr, nullptr) >= 0 && snd_mixer_load(mixer) >= 0) {
        snd_mixer_selem_id_t *id = nullptr;
        snd_mixer_selem_id_malloc(&id);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, element.constData());
        snd_mixer_elem_t *found = snd_mixer_find_selem(mixer, id);
        snd_mixer_selem_id_free(id);
        if (found && snd_mixer_selem_has_playback_switch(found)) {
            work(found);
            done = true;
        }
    }
    snd_mixer_close(mixer);
    return done;
}
} // namespace

TAlsaMixer::TAlsaMixer(QByteArray device, QByteArray element)
    : device(std::move(device)), element(std::move(element)) {}

std::optional<bool> TAlsaMixer::SpeakersMuted() {
    int on = 1;
    const bool read = WithSwitch(device, element, [&](snd_mixer_elem_t *found) {
        snd_mixer_selem_get_playback_switch(found, SND_MIXER_SCHN_FRONT_LEFT, &on);
    });
    if (!read) return std::nullopt;
    return on == 0;
}

bool TAlsaMixer::SetSpeakersMuted(bool muted) {
    // The switch only: the volume stays as the user set it.
    int result = -1;
    WithSwitch(device, element, [&](snd_mixer_elem_t *found) {
        result = snd_mixer_selem_set_playback_switch_all(found, muted ? 0 : 1);
    });
    return result >= 0;
}
