#pragma once

#include <QFuture>
#include <QString>
#include <optional>

namespace velmo {

class AppModel;

// Keeps a colour taken with an eyedropper: copies its text ("#RRGGBB") with the shelf kept open and, when the
// copy succeeds, stores that text as a history item from "Velmo Colours" without announcing it. GUI thread.
class ColourKeeper {
public:
    static const QString sourceName;
    static const QString sourceID;

    explicit ColourKeeper(AppModel& model);

    // None when the clipboard refused the text: nothing is stored. Otherwise the future tells whether the
    // history kept the item.
    std::optional<QFuture<bool>> keep(quint32 colour);

private:
    AppModel& m_model;
};

} // namespace velmo
