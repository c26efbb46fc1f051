#include "web/PageScripts.h"

namespace velmo {

QString PageScripts::styleSheet()
{
    return QStringLiteral(
        R"css([data-aos],[class*="aos-"],.wow,.animate__animated,.reveal,.fade-in,[class*="fadeIn"]{opacity:1!important;transform:none!important;visibility:visible!important}
#onetrust-banner-sdk,#onetrust-consent-sdk,#CybotCookiebotDialog,.cc-window,.cookie-banner,#cookie-banner,[id*="cookie-consent"],[class*="cookie-consent"],[aria-label*="cookie" i],#intercom-container,.intercom-lightweight-app,#hubspot-messages-iframe-container,.drift-frame-controller{display:none!important})css");
}

namespace {

    QString pageScriptsStyleInsert()
    {
        QString css = PageScripts::styleSheet();
        css.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('`'), QLatin1String("\\`"))
            .replace(QLatin1Char('$'), QLatin1String("\\$"));
        return QStringLiteral("var s=document.createElement('style');s.textContent=`%1`;"
                              "document.documentElement.appendChild(s);")
            .arg(css);
    }

} // namespace

QString PageScripts::cleanUp()
{
    return QStringLiteral("(function(){") + pageScriptsStyleInsert()
        + QStringLiteral("var h=window.innerHeight;document.querySelectorAll('body *').forEach(function(e){"
                         "var c=getComputedStyle(e);if((c.position==='fixed'||c.position==='sticky')&&"
                         "e.getBoundingClientRect().top>h*0.4){e.style.setProperty('display','none','important');}"
                         "});})();");
}

QString PageScripts::liveStyle() { return QStringLiteral("(function(){") + pageScriptsStyleInsert() + "})();"; }

QString PageScripts::focusReport(const QString& report)
{
    // Called as report(frame, editing) by every frame for itself: a frame that has lost the focus to another
    // frame keeps its active element, so only a frame that holds the focus can be editing; a frame element is
    // the frame's own business. A frame that goes away reports that it no longer edits.
    return QStringLiteral("(function(){var id=Math.random().toString(36).slice(2);function r(){"
                          "var a=document.activeElement;var e=document.hasFocus()&&!!a&&"
                          "(a.isContentEditable||/^(INPUT|TEXTAREA|SELECT)$/.test(a.tagName));%1(id,e);}"
                          "document.addEventListener('focusin',r,true);"
                          "document.addEventListener('focusout',function(){setTimeout(r,0);},true);"
                          "window.addEventListener('pagehide',function(){%1(id,false);});})();")
        .arg(report);
}

} // namespace velmo
