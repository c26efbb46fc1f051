/*
 * Checks what the assistant section of the settings window shows and stores for different replies
 * of a local HTTP model service. A fake service on a loopback port gives a canned response, a
 * language model is built for that port, an assistant on top of it, and the customize hook hands
 * the assistant to the view while it is made. The reply comes in through the event loop, so most
 * tests wait for the page's statusShown signal or poll before they read widgets. A view holds a
 * plain pointer to the assistant and is therefore reset before the assistant is replaced.
 */
#include "settings/IntelligencePage.h"
#include "platform/PlatformTexts.h"
#include "platform/ai/OllamaLanguageModel.h"
#include "theme/SettingText.h"
#include "theme/VelmoSwitch.h"

#include "SettingsFixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace velmo::test {
namespace {

    // A model service on the loopback address that answers every request with one fixed HTTP response.
    class IntelligenceFakeService final : public QObject {
    public:
        explicit IntelligenceFakeService(QByteArray response)
            : m_response(std::move(response))
        {
            // Without a port argument the system picks a free one, so test runs side by side do
            // not collide; port() reports the choice.
            EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
            connect(&m_server, &QTcpServer::newConnection, this, [this] {
                // One newConnection signal can stand for several pending connections, so the queue
                // is emptied each time.
                while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                    // The socket is also the context object, so the handler ends with its
                    // connection. The bytes are gathered because a request may arrive in pieces;
                    // the blank line marks the end of its headers.
                    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                        m_request += socket->readAll();
                        if (!m_request.contains("\r\n\r\n"))
                            return;
                        ++requests;
                        socket->write(m_response);
                        // Closes after the bytes still waiting have been written, so the response
                        // is not cut short.
                        socket->disconnectFromHost();
                    });
                }
            });
        }
        quint16 port() const { return m_server.serverPort(); }
        int requests = 0;

    private:
        QTcpServer m_server;
        QByteArray m_response;
        QByteArray m_request;
    };

    // Content-Length is worked out from the body, 2 for "{}", so a client knows when the answer is
    // complete. "Connection: close" agrees with the fake service, which hangs up after answering.
    QByteArray intelligenceHttp(int status, const QByteArray& body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    // A port on which nothing listens.
    quint16 intelligenceClosedPort()
    {
        // The port is read while the server still listens. The server closes as it leaves scope,
        // so the caller gets the number of a port that was free a moment ago and refuses
        // connections.
        QTcpServer server;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        return server.serverPort();
    }

    class IntelligencePageTest : public SettingsFixture {
    protected:
        void SetUp() override
        {
            SettingsFixture::SetUp();
            // A value from the developer's own shell would otherwise reach the tests and could
            // change their result.
            qunsetenv("VELMO_AI_MODEL");
        }
        // Builds the chain from model to page for one port and returns after the page has shown
        // its status. Reset the view before calling this again: the old one was given a pointer to
        // the assistant that is replaced here.
        IntelligencePage& showWith(quint16 port)
        {
            languageModel = std::make_unique<OllamaLanguageModel>(port, std::chrono::seconds(5));
            assistant = std::make_unique<AIAssistant>(*languageModel);
            customize = [this](SettingsView::Services& services) { services.assistant = assistant.get(); };
            makeView(SettingsSection::intelligence).show();
            IntelligencePage* page = view->intelligencePage();
            // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(page);
            QSignalSpy shown(page, &IntelligencePage::statusShown);
            // wait() runs the event loop, which the network answer needs to get through. Its ten
            // seconds leave room beyond the five given to the model.
            EXPECT_TRUE(shown.wait(10000));
            return *page;
        }
        // Declared before the assistant, which is built on a reference to it: members are
        // destroyed in reverse order, so the assistant goes first.
        std::unique_ptr<OllamaLanguageModel> languageModel;
        std::unique_ptr<AIAssistant> assistant;
    };

    TEST_F(IntelligencePageTest, TheThreeStatesOfTheLocalServiceAndTheSwitch)
    {
        struct Case {
            const char* name;
            std::optional<QByteArray> response; // none: nothing listens
            QString detail;
            bool ready;
        };
        // Three of the four cases leave the page unready, each with a text of its own. An empty
        // list with status 200 means the service runs but has no model, while 503 means it cannot
        // answer yet.
        const Case cases[] = {
            { "a service with a model", intelligenceHttp(200, R"({"models":[{"name":"llama3:latest"}]})"),
                PlatformTexts::aiReady(), true },
            { "a service without a model", intelligenceHttp(200, R"({"models":[]})"), PlatformTexts::aiNoModel(),
                false },
            { "a service still loading", intelligenceHttp(503, "{}"), PlatformTexts::aiNotReady(), false },
            { "no service", std::nullopt, PlatformTexts::aiNoService(), false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::unique_ptr<IntelligenceFakeService> service;
            if (c.response)
                service = std::make_unique<IntelligenceFakeService>(*c.response);
            // The port of a case without a response refuses the connection, which is how a machine
            // without the service looks to the model.
            IntelligencePage& page = showWith(service ? service->port() : intelligenceClosedPort());
            EXPECT_EQ(page.modelText()->title()->text(), PlatformTexts::aiModelTitle());
            EXPECT_EQ(page.modelText()->detail()->text(), c.detail);
            // isHidden() tells whether the mark itself was hidden, whatever the state of the
            // widgets around it.
            EXPECT_EQ(!page.readyMark()->isHidden(), c.ready);
            EXPECT_EQ(page.actionsSwitch()->isEnabled(), c.ready);
            // Checked and enabled are separate: the switch keeps showing the choice while the
            // missing model greys it out.
            EXPECT_TRUE(page.actionsSwitch()->isChecked()) << "a fresh installation shows the actions on";
            if (service) {
                EXPECT_EQ(service->requests, 1) << "asked once as the page is made";
            }
            // Has to happen before the next pass, where showWith() replaces the assistant this
            // view uses.
            view.reset();
        }
    }

    TEST_F(IntelligencePageTest, TheSwitchWritesOnlyWhileTheModelIsReadyAndShowsTheStoredChoiceOtherwise)
    {
        IntelligenceFakeService ready(intelligenceHttp(200, R"({"models":[{"name":"m"}]})"));
        IntelligencePage& page = showWith(ready.port());
        // The switch starts on, so one click turns it off. The result is checked twice, in the
        // preferences object and in the stored value behind it.
        QTest::mouseClick(page.actionsSwitch(), Qt::LeftButton);
        EXPECT_FALSE(prefs->shelf().aiActions());
        EXPECT_EQ(defaults.boolValue(QStringLiteral("aiActions")), false);
        view.reset();

        // The second page gets a model for a closed port, so the choice it shows can only come
        // from the preferences.
        IntelligencePage& unavailable = showWith(intelligenceClosedPort());
        EXPECT_FALSE(unavailable.actionsSwitch()->isChecked()) << "the stored choice, greyed out";
        // A disabled switch ignores the press. Had the click counted, the stored false would have
        // flipped back to true.
        QTest::mouseClick(unavailable.actionsSwitch(), Qt::LeftButton);
        EXPECT_FALSE(prefs->shelf().aiActions());
    }

    // The page goes (its window closed) while the service still has to answer: the late answer shows nothing.
    TEST_F(IntelligencePageTest, APageClosedBeforeTheServiceAnswersIsLeftAlone)
    {
        // Reads requests at once but holds its answers back until answering is set, which leaves
        // time to close the page in between.
        QTcpServer slow;
        ASSERT_TRUE(slow.listen(QHostAddress::LocalHost));
        const QByteArray answer = intelligenceHttp(200, R"({"models":[{"name":"m"}]})");
        bool answering = false;
        int requestsRead = 0;
        // Borrowed pointers: the sockets are children of the server that accepted them.
        QList<QTcpSocket*> waiting;
        QObject::connect(&slow, &QTcpServer::newConnection, &slow, [&] {
            while (QTcpSocket* socket = slow.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                    if (socket->readAll().isEmpty())
                        return;
                    ++requestsRead;
                    if (answering) {
                        socket->write(answer);
                        socket->disconnectFromHost();
                    }
                });
                waiting.append(socket);
            }
        });
        // Set up by hand because showWith() waits for a status, and here none may arrive before
        // the page is gone.
        languageModel = std::make_unique<OllamaLanguageModel>(slow.serverPort(), std::chrono::seconds(5));
        assistant = std::make_unique<AIAssistant>(*languageModel);
        customize = [this](SettingsView::Services& services) { services.assistant = assistant.get(); };
        makeView(SettingsSection::intelligence).show();
        ASSERT_TRUE(view->intelligencePage());
        ASSERT_TRUE(QTest::qWaitFor([&] { return requestsRead > 0; }, 5000)); // the request arrives
        // Closes the page with its question open. The assistant and the model live on, so the late
        // answer still has somewhere to arrive.
        view.reset();
        // Set before the held answers go out, so that a request read from now on, such as the
        // second question below, is answered straight away.
        answering = true;
        for (QTcpSocket* socket : std::as_const(waiting)) {
            socket->write(answer);
            socket->disconnectFromHost();
        }
        // A second question, answered after the first: by then the late answer has been delivered too.
        const QFuture<AIAssistant::Status> later = assistant->status();
        // result() would block on an unfinished future, and with it the event loop that has to
        // deliver the answer, so the wait must succeed first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return later.isFinished(); }, 10'000));
        EXPECT_EQ(later.result().state, LanguageModel::State::available);
        EXPECT_FALSE(view);
    }

    TEST_F(IntelligencePageTest, WithoutAModelServiceTheCardSaysWhatIsNeeded)
    {
        // This test puts no assistant into the services. There is nothing to ask, so the page is
        // read at once without waiting for statusShown.
        makeView(SettingsSection::intelligence).show();
        IntelligencePage* page = view->intelligencePage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->modelText()->detail()->text(), PlatformTexts::aiNotSupported());
        EXPECT_TRUE(page->readyMark()->isHidden());
        EXPECT_FALSE(page->actionsSwitch()->isEnabled());
        EXPECT_EQ(page->footnote()->text(), PlatformTexts::aiFootnote());
    }

} // namespace
} // namespace velmo::test
