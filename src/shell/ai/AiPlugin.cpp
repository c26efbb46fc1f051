// The local language model in a module of its own: Qt Network and the libraries it brings (Kerberos, the proxy
// resolver) are loaded with it, when the AI actions first ask for the model, and not when the program starts.
#include "platform/ai/OllamaLanguageModel.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT velmo::LanguageModel* velmo_create_language_model()
{
    return new velmo::OllamaLanguageModel(velmo::OllamaLanguageModel::configuredAddress());
}
