// The sound player and the video frame reader in a module of their own: the audio and video libraries they
// need are loaded with it, on the first sound or video picture, and not when the program starts.
#include "platform/x11/QtSoundPlayer.h"
#include "platform/x11/QtVideoFrameReader.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT velmo::SoundPlayer* velmo_create_sound_player() { return new velmo::QtSoundPlayer(); }

extern "C" Q_DECL_EXPORT velmo::VideoFrameReader* velmo_create_video_frame_reader()
{
    return new velmo::QtVideoFrameReader();
}
