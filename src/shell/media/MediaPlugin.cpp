// The sound player, the video frame reader and the video player in a module of their own: the audio and video
// libraries they need are loaded with it, on the first sound, video picture or played video, and not when the
// program starts.
#include "platform/media/QtSoundPlayer.h"
#include "platform/media/QtVideoFrameReader.h"
#include "platform/media/QtVideoPlayer.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT velmo::SoundPlayer* velmo_create_sound_player() { return new velmo::QtSoundPlayer(); }

extern "C" Q_DECL_EXPORT velmo::VideoFrameReader* velmo_create_video_frame_reader()
{
    return new velmo::QtVideoFrameReader();
}

extern "C" Q_DECL_EXPORT velmo::VideoPlayer* velmo_create_video_player(const QString& path)
{
    return new velmo::QtVideoPlayer(path);
}
