#pragma once

// The Qt headers of this folder, included before any X11 header. Xlib defines macros such as None, Bool,
// Status, True and False that break Qt's headers when these come later, which in a unity batch (several
// sources compiled as one) happens as soon as a source follows another that included Xlib. The unity build
// puts this header ahead of every source of the folder, so a Qt header that a source here starts to use
// belongs in this list too.
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QMediaPlayer>
#include <QMetaMethod>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QRect>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSocketNotifier>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTransform>
#include <QUrl>
#include <QVariantMap>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWindow>
#include <QtConcurrent>
#include <QtEndian>
