#pragma once

#include "platform/LanguageModel.h"

#include <QStringList>
#include <memory>

namespace velmo {

// The program's language model, loaded from the AI module the first time the AI actions ask for it, so that the
// network libraries stay out of the start-up. Without the module the model is unsupported and every run fails.
// GUI thread.
class LazyLanguageModel final : public LanguageModel {
public:
    // `modulePaths`: where the module may be, in order.
    explicit LazyLanguageModel(QStringList modulePaths);
    ~LazyLanguageModel() override;

    QFuture<Availability> availability() override;
    LanguageModelRun* generate(const QString& instructions, const QString& prompt) override;

    bool isLoaded() const { return m_model != nullptr; }

private:
    LanguageModel* model();

    QStringList m_paths;
    std::unique_ptr<LanguageModel> m_model;
    bool m_tried = false;
};

} // namespace velmo
