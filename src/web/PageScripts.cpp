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
    return QStringLiteral("(function(){function r(){var a=document.activeElement;"
                          "var e=!!a&&(a.isContentEditable||/^(INPUT|TEXTAREA|SELECT)$/.test(a.tagName));%1(e);}"
                          "document.addEventListener('focusin',r,true);"
                          "document.addEventListener('focusout',function(){setTimeout(r,0);},true);})();")
        .arg(report);
}

} // namespace velmo
