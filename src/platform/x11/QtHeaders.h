#pragma once

// The Qt headers of this folder, included before any X11 header. Xlib defines macros such as None, Bool,
// Status, True and False that break Qt's headers when these come later, which in a unity batch (several
// sources compiled as one) happens as soon as a source follows another that included Xlib. The unity build
// puts this header ahead of every source of the folder, so a Qt header that a source here starts to use
// belongs in this list too.
#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QMetaMethod>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWindow>
