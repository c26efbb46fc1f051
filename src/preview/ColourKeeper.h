#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace velmo {

class AppModel;

// Keeps a colour taken with an eyedropper: copies its text ("#RRGGBB") with the shelf kept open and, when the
// copy succeeds, stores that text as a history item from "Velmo Colours" without announcing it. GUI thread.
class ColourKeeper {
public:
    static const QString sourceName;
    static const QString sourceID;

    explicit ColourKeeper(AppModel& model);

    // False when the clipboard refused the text: nothing is stored and `stored` is never called. Otherwise
    // `stored` hears, on the thread of `context` while it lives, whether the history kept the item.
    bool keep(quint32 colour, QObject* context, std::function<void(bool stored)> stored);

private:
    AppModel& m_model;
};

} // namespace velmo
