/*
 * Stands in for a language model that lives in a separate module. The first call of availability()
 * or generate() goes through model(), which loads the module once, and later calls are forwarded
 * to the result. If loading failed, callers still get a ready answer or a run that reports its
 * failure, not a null.
 */
#include "shell/LazyLanguageModel.h"

#include "shell/MediaModule.h"

#include <QPointer>

namespace velmo {

namespace {
    using CreateLanguageModel = LanguageModel* (*)();

    // A run of a model that could not be loaded: it fails once the caller has connected to it.
    class LazyLanguageModelFailedRun final : public LanguageModelRun {
    public:
        LazyLanguageModelFailedRun()
        {
            // Queued, the call runs when control is back in the event loop, which gives the caller
            // time to connect. With the run as context, it is dropped if the run is deleted first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // A cancel() before the queued call arrives suppresses the signal.
                    if (!m_cancelled)
                        Q_EMIT failed(Error::other);
                },
                Qt::QueuedConnection);
        }
        void cancel() override { m_cancelled = true; }

    private:
        bool m_cancelled = false;
    };
} // namespace

LazyLanguageModel::LazyLanguageModel(QStringList modulePaths)
    : m_paths(std::move(modulePaths))
{
}

LazyLanguageModel::~LazyLanguageModel() = default;

LanguageModel* LazyLanguageModel::model()
{
    if (m_tried)
        return m_model.get();
    // Set before the attempt, so a failed load is remembered as null and not tried again.
    m_tried = true;
    // The cast is unchecked: the module's exported function must match CreateLanguageModel
    // exactly.
    if (const auto create
        = reinterpret_cast<CreateLanguageModel>(MediaModule::resolve(m_paths, "velmo_create_language_model")))
        m_model.reset(create());
    return m_model.get();
}

QFuture<LanguageModel::Availability> LazyLanguageModel::availability()
{
    if (LanguageModel* loaded = model())
        return loaded->availability();
    return QtFuture::makeReadyFuture(Availability { State::unsupported, Reason::none });
}

LanguageModelRun* LazyLanguageModel::generate(const QString& instructions, const QString& prompt)
{
    if (LanguageModel* loaded = model())
        return loaded->generate(instructions, prompt);
    // No pointer to the run is kept here.
    return new LazyLanguageModelFailedRun;
}

} // namespace velmo
