// velmo-web: the helper program that draws the pages of copied links for Velmo, apart from the program and
// its history. It is started by the program with one end of a private socket pair on descriptor 3 and quits
// when that line closes. Every connection the engine makes goes through the helper's own filtering proxy.
#include "web/AddressPolicy.h"
#include "web/FilteringProxy.h"
#include "web/HostVetting.h"
#include "web/SocketLine.h"
#include "web/SystemHostResolver.h"
#include "web/helper/EngineWindowGuard.h"
#include "web/helper/WebHelperSession.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#ifdef VELMO_TEST_SEAMS
std::shared_ptr<const velmo::AddressPolicy> velmoWebTestPolicy();
std::shared_ptr<velmo::HostResolver> velmoWebTestResolver();
#endif

int main(int argc, char* argv[])
{
    constexpr int lineDescriptor = 3;
    if (::fcntl(lineDescriptor, F_GETFD) < 0) {
        std::fputs("velmo-web: start it from Velmo\n", stderr);
        return 2;
    }
#ifdef VELMO_TEST_SEAMS
    const auto policy = velmoWebTestPolicy();
    const auto resolver = velmoWebTestResolver();
#else
    const auto policy = std::make_shared<const velmo::AddressPolicy>();
    const auto resolver = std::make_shared<velmo::SystemHostResolver>();
#endif
    velmo::HostVetting vetting(resolver, policy);
    velmo::FilteringProxy proxy(vetting);
    const quint16 port = proxy.start();
    if (port == 0) {
        std::fputs("velmo-web: no loopback port for the proxy\n", stderr);
        return 2;
    }
    // Every connection goes through the proxy, loopback included; nothing is resolved or fetched on the side.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --proxy-server=http://127.0.0.1:" + QByteArray::number(port)
        + " --proxy-bypass-list=<-loopback> --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
          " --disable-background-networking --disable-component-update --disable-domain-reliability"
          " --disable-features=NetworkPrediction,InterestCohort,AutofillServerCommunication"
          " --no-pings --dns-prefetch-disable";
    // Chromium's sandbox needs an ordinary user; as root (containers, CI) the engine refuses to start with it.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Dialogs are Qt's own windows, never the desktop's, so that the guard below sees every one.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmo-web"));
    QApplication::setQuitOnLastWindowClosed(false);
    velmo::EngineWindowGuard windowGuard;
    app.installEventFilter(&windowGuard);

    velmo::SocketLine line(lineDescriptor);
    velmo::WebHelperSession session(line, *policy, vetting, proxy.credentials());
    QObject::connect(&line, &velmo::SocketLine::disconnected, &app, &QCoreApplication::quit);
    QObject::connect(&session, &velmo::WebHelperSession::ended, &app, &QCoreApplication::quit);
    return app.exec();
}
