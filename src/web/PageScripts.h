#pragma once

#include <QString>

namespace velmo {

// The scripts the web helper runs in pages, in their own script world: the snapshot's clean-up (content hidden
// until scrolled shown, consent banners, chat widgets and bars fixed to the lower part of the screen hidden),
// the live page's style sheet (the same two rules) and its focus report.
class PageScripts {
public:
    // The two rules: the reveal rule and the hide rule, on two lines.
    static QString styleSheet();
    static QString cleanUp();
    static QString liveStyle();
    // Reports through `report(frame, editing)` whether an editable element of the frame the script runs in has
    // the focus, on each focus change; `frame` names that frame for the length of its document.
    static QString focusReport(const QString& report);
};

} // namespace velmo
