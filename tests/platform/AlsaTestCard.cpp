// A sound card for the mixer tests, as an ALSA external control plugin: "Master Playback Switch" and
// "Master Playback Volume" (two channels each, volume 0-100) held in memory. The state is read from the
// file the configuration names when the control is opened and written back on every change, so a test
// sets the start and reads the end. A missing state file fails the open, as an absent card does.
//
//   ctl_type.orvitest { lib "/path/to/this.so" }
//   ctl.!default { type orvitest; file "/path/to/state"; switch false }   # switch: optional, default true
//
// State file: "switch L R\nvolume L R\n".

#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
enum TElement : snd_ctl_ext_key_t { Switch, Volume };
const char *const Names[] = {"Master Playback Switch", "Master Playback Volume"};
constexpr int Channels = 2;

struct TTestCard {
    snd_ctl_ext_t ext{};
    std::string file;
    bool hasSwitch = true;
    long values[2][Channels] = {};

    // The elements in the order offered: the volume alone when the card has no switch.
    unsigned Count() const { return hasSwitch ? 2 : 1; }
    TElement At(unsigned offset) const { return hasSwitch ? TElement(offset) : Volume; }

    bool Load() {
        FILE *in = std::fopen(file.c_str(), "r");
        if (!in) return false;
        long(&s)[Channels] = values[Switch];
        long(&v)[Channels] = values[Volume];
        const bool read = std::fscanf(in, "switch %ld %ld volume %ld %ld", &s[0], &s[1], &v[0], &v[1]) == 4;
        std::fclose(in);
        return read;
    }
    bool Save() const {
        FILE *out = std::fopen(file.c_str(), "w");
        if (!out) return false;
        std::fprintf(out, "switch %ld %ld\nvolume %ld %ld\n", values[Switch][0], values[Switch][1],
                     values[Volume][0], values[Volume][1]);
        return std::fclose(out) == 0;
    }
};

TTestCard *Card(snd_ctl_ext_t *ext) {
    return static_cast<TTestCard *>(ext->private_data);
}

void Close(snd_ctl_ext_t *ext) {
    delete Card(ext);
}

int ElemCount(snd_ctl_ext_t *ext) {
    return int(Card(ext)->Count());
}

int ElemList(snd_ctl_ext_t *ext, unsigned offset, snd_ctl_elem_id_t *id) {
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, Names[Card(ext)->At(offset)]);
    return 0;
}

snd_ctl_ext_key_t FindElem(snd_ctl_ext_t *ext, const snd_ctl_elem_id_t *id) {
    const TTestCard *card = Card(ext);
    // Looked up by number (the offset plus one) or by name.
    const unsigned numid = snd_ctl_elem_id_get_numid(id);
    if (numid > 0 && numid <= card->Count()) return card->At(numid - 1);
    const char *name = snd_ctl_elem_id_get_name(id);
    for (unsigned offset = 0; offset < card->Count(); ++offset)
        if (std::strcmp(name, Names[card->At(offset)]) == 0) return card->At(offset);
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

int GetAttribute(snd_ctl_ext_t *, snd_ctl_ext_key_t key, int *type, unsigned *access, unsigned *count) {
    *type = key == Switch ? SND_CTL_ELEM_TYPE_BOOLEAN : SND_CTL_ELEM_TYPE_INTEGER;
    *access = SND_CTL_EXT_ACCESS_READWRITE;
    *count = Channels;
    return 0;
}

int GetIntegerInfo(snd_ctl_ext_t *, snd_ctl_ext_key_t key, long *min, long *max, long *step) {
    *min = 0;
    *max = key == Switch ? 1 : 100;
    *step = 1;
    return 0;
}

int ReadInteger(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *value) {
    std::memcpy(value, Card(ext)->values[key], sizeof Card(ext)->values[key]);
    return 0;
}

// ALSA counts a write that changed something by a positive result.
int WriteInteger(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *value) {
    TTestCard *card = Card(ext);
    if (std::memcmp(card->values[key], value, sizeof card->values[key]) == 0) return 0;
    std::memcpy(card->values[key], value, sizeof card->values[key]);
    return card->Save() ? 1 : -EIO;
}

int ReadEvent(snd_ctl_ext_t *, snd_ctl_elem_id_t *, unsigned *) {
    return -EAGAIN;
}

const snd_ctl_ext_callback_t Callbacks = [] {
    snd_ctl_ext_callback_t callbacks{};
    callbacks.close = Close;
    callbacks.elem_count = ElemCount;
    callbacks.elem_list = ElemList;
    callbacks.find_elem = FindElem;
    callbacks.get_attribute = GetAttribute;
    callbacks.get_integer_info = GetIntegerInfo;
    callbacks.read_integer = ReadInteger;
    callbacks.write_integer = WriteInteger;
    callbacks.read_event = ReadEvent;
    return callbacks;
}();

// The plugin's own fields of its configuration; false on one it does not know.
bool ReadConfig(snd_config_t *conf, TTestCard &card) {
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t *node = snd_config_iterator_entry(i);
        const char *key = nullptr;
        if (snd_config_get_id(node, &key) < 0) continue;
        const std::string field = key;
        if (field == "comment" || field == "type" || field == "hint") continue;
        if (field == "file") {
            const char *file = nullptr;
            if (snd_config_get_string(node, &file) < 0) return false;
            card.file = file;
        } else if (field == "switch") {
            const int on = snd_config_get_bool(node);
            if (on < 0) return false;
            card.hasSwitch = on != 0;
        } else {
            return false;
        }
    }
    return !card.file.empty();
}
} // namespace

extern "C" {
SND_CTL_PLUGIN_DEFINE_FUNC(orvitest) {
    (void)root;
    auto *card = new TTestCard;
    if (!ReadConfig(conf, *card) || !card->Load()) {
        delete card;
        return -ENODEV;
    }
    card->ext.version = SND_CTL_EXT_VERSION;
    card->ext.card_idx = 0;
    std::strcpy(card->ext.id, "OrviTest");
    std::strcpy(card->ext.driver, "orvitest");
    std::strcpy(card->ext.name, "Orvi test card");
    std::strcpy(card->ext.longname, "Orvi test card");
    std::strcpy(card->ext.mixername, "Orvi test mixer");
    card->ext.poll_fd = -1;
    card->ext.callback = &Callbacks;
    card->ext.private_data = card;
    const int created = snd_ctl_ext_create(&card->ext, name, mode);
    if (created < 0) {
        delete card;
        return created;
    }
    *handlep = card->ext.handle;
    return 0;
}
SND_CTL_PLUGIN_SYMBOL(orvitest)
}
