// A stand-in for the program in the web helper's tests: starts the helper program given as its argument through
// the program's own client, asks it for a snapshot, prints the helper's process id, and waits to be ended.
#include "web/AddressPolicy.h"
#include "web/WebHelperClient.h"

#include <QCoreApplication>
#include <QUrl>
#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 64;
    velmo::WebHelperClient client({ QString::fromLocal8Bit(argv[1]) }, std::make_shared<const velmo::AddressPolicy>());
    client.render(QUrl(QStringLiteral("https://example.com/")));
    std::printf("%lld\n", static_cast<long long>(client.helperPid()));
    std::fflush(stdout);
    return app.exec();
}
