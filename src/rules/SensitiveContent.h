#pragma once

#include <QString>
#include <array>
#include <optional>

namespace velmo {

// Decides whether a copied text looks like a secret that should not enter the history. Pure functions
// over shared read-only compiled expressions; callable from any thread.
namespace SensitiveContent {

    enum class Reason { privateKey, accessToken, webToken, cardNumber, password };

    inline constexpr std::array<Reason, 5> allReasons { Reason::privateKey, Reason::accessToken, Reason::webToken,
        Reason::cardNumber, Reason::password };

    QString rawValue(Reason reason);
    std::optional<Reason> fromRawValue(const QString& raw);
    // The words that complete "Not saved · looks like ".
    QString label(Reason reason);

    // Why the text should not be kept, or nothing when it looks harmless, is absent or empty.
    std::optional<Reason> reason(const std::optional<QString>& text);

    // Exposed for tests: the Luhn checksum of a digit string of 13 to 19 characters.
    bool luhn(const QString& digits);
    // Exposed for tests: whether the trimmed text has the shape of a password.
    bool looksLikePassword(const QString& candidate);

} // namespace SensitiveContent

} // namespace velmo
