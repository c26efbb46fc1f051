#include "platform/freedesktop/JsonSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcSettings, "app.velmo.settings")

    const QString kDataKey = QStringLiteral("data");
    constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    QJsonValue toJson(const SettingsValue& value)
    {
        return std::visit(
            [](const auto& v) -> QJsonValue {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QByteArray>)
                    return QJsonObject { { kDataKey, QString::fromLatin1(v.toBase64()) } };
                else
                    return QJsonValue(v);
            },
            value);
    }

    std::optional<SettingsValue> fromJson(const QJsonValue& json)
    {
        switch (json.type()) {
        case QJsonValue::Bool:
            return json.toBool();
        case QJsonValue::Double:
            return json.toDouble();
        case QJsonValue::String:
            return json.toString();
        case QJsonValue::Object: {
            const QJsonObject object = json.toObject();
            const QJsonValue data = object.value(kDataKey);
            if (object.size() != 1 || !data.isString())
                return std::nullopt;
            auto decoded
                = QByteArray::fromBase64Encoding(data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return std::nullopt;
            return *decoded;
        }
        default:
            return std::nullopt;
        }
    }
} // namespace

JsonSettingsStore::JsonSettingsStore(QString folder)
    : m_folder(std::move(folder))
{
    load();
}

QString JsonSettingsStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Velmo");
}

QString JsonSettingsStore::filePath() const { return QDir(m_folder).filePath(QStringLiteral("settings.json")); }

void JsonSettingsStore::load()
{
    QFile file(filePath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSettings) << "cannot read the settings file:" << file.errorString();
        return;
    }
    QJsonParseError error {};
    const QByteArray bytes = file.read(kMaxFileBytes);
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    file.close();
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        m_values = document.object();
        return;
    }
    // Keep the unreadable file beside the new one rather than overwrite it at the next change.
    const QString aside = filePath() + QStringLiteral(".broken");
    QFile::remove(aside);
    if (QFile::rename(filePath(), aside))
        qCWarning(lcSettings) << "the settings file was unreadable and was moved to" << aside;
    else
        qCWarning(lcSettings) << "the settings file is unreadable and could not be moved aside";
}

std::optional<JsonSettingsStore::Failure> JsonSettingsStore::save() const
{
    QDir folder(m_folder);
    if (!folder.exists() && !folder.mkpath(QStringLiteral("."))) {
        qCWarning(lcSettings) << "cannot create the settings folder";
        return Failure {
            QStringLiteral("Velmo could not make its settings folder %1.").arg(QDir::toNativeSeparators(m_folder)),
            QStringLiteral("The settings folder cannot be made.")
        };
    }
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSaveFile file(filePath());
    const auto failed = [&] {
        qCWarning(lcSettings) << "cannot write the settings file:" << file.errorString();
        return Failure { QStringLiteral("Velmo could not write its settings file %1: %2.")
                             .arg(QDir::toNativeSeparators(filePath()), file.errorString()),
            file.errorString() + QLatin1Char('.') };
    };
    // Unbuffered: each write reaches the temporary file at once, so a failure (a full disk) is seen, with its cause,
    // while the old file is still whole. Buffered, the bytes would go out inside commit(), which renames the
    // temporary file over the settings even when that write failed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray bytes = QJsonDocument(m_values).toJson(QJsonDocument::Indented);
    // A short write is followed by one for the rest, which fails with the cause (a full disk writes what fits, then
    // nothing). A failed write cancels the temporary file, which goes with the QSaveFile.
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 wrote = file.write(bytes.constData() + written, bytes.size() - written);
        if (wrote <= 0) {
            const Failure failure = failed();
            file.cancelWriting();
            return failure;
        }
        written += wrote;
    }
    if (!file.commit())
        return failed();
    return std::nullopt;
}

bool JsonSettingsStore::change(const QString& key, const std::optional<QJsonValue>& value)
{
    const auto it = m_values.constFind(key);
    const std::optional<QJsonValue> before = it == m_values.constEnd() ? std::nullopt : std::optional(*it);
    if (value)
        m_values.insert(key, *value);
    else
        m_values.remove(key);
    const std::optional<Failure> failure = save();
    if (!failure) {
        Q_EMIT written(key);
        return true;
    }
    // What is kept is what the file holds: the next start would bring the earlier value back anyway.
    if (before)
        m_values.insert(key, *before);
    else
        m_values.remove(key);
    Q_EMIT writeFailed(key, failure->sentence, failure->cause);
    return false;
}

std::optional<SettingsValue> JsonSettingsStore::value(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return fromJson(*it);
}

bool JsonSettingsStore::setValue(const QString& key, const SettingsValue& value) { return change(key, toJson(value)); }

bool JsonSettingsStore::remove(const QString& key)
{
    if (!m_values.contains(key))
        return true;
    return change(key, std::nullopt);
}

QStringList JsonSettingsStore::keys() const { return m_values.keys(); }

} // namespace velmo
