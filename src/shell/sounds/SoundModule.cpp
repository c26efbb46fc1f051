// The sound player in a module of its own: the audio libraries it needs are loaded with it, on the first
// capture sound, and not when the program starts.
#include "platform/x11/QtSoundPlayer.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT velmo::SoundPlayer* velmo_create_sound_player() { return new velmo::QtSoundPlayer(); }
