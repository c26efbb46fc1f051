#pragma once

#include "web/HostResolver.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <zlib.h>

namespace velmo::test {

// A resolver that answers from a table, one answer after the other for a name (the last one repeating),
// and counts its lookups per name.
class ScriptedResolver final : public HostResolver {
public:
    QStringList lookup(const QString& host) override
    {
        bool hangs = false;
        {
            QMutexLocker lock(&m_mutex);
            hangs = m_hanging.contains(host);
        }
        if (hangs)
            m_release.acquire();
        QMutexLocker lock(&m_mutex);
        const int call = m_calls[host]++;
        const QList<QStringList> answers = m_answers.value(host);
        if (answers.isEmpty())
            return {};
        return answers.at(std::min<qsizetype>(call, answers.size() - 1));
    }
    void answer(const QString& host, QList<QStringList> answers)
    {
        QMutexLocker lock(&m_mutex);
        m_answers.insert(host, std::move(answers));
    }
    // Lookups of the name block until release().
    void hang(const QString& host)
    {
        QMutexLocker lock(&m_mutex);
        m_hanging.append(host);
    }
    void release() { m_release.release(1000); }
    int calls(const QString& host)
    {
        QMutexLocker lock(&m_mutex);
        return m_calls.value(host);
    }
    int allCalls()
    {
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (int c : std::as_const(m_calls))
            n += c;
        return n;
    }

private:
    QMutex m_mutex;
    QHash<QString, QList<QStringList>> m_answers;
    QHash<QString, int> m_calls;
    QStringList m_hanging;
    QSemaphore m_release;
};

// `size` zero bytes, gzip-compressed (a few kilobytes per ten megabytes).
inline QByteArray gzipOfZeros(qint64 size)
{
    z_stream stream {};
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    const QByteArray chunk(65536, '\0');
    char buffer[65536];
    qint64 left = size;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 take = std::min<qint64>(left, chunk.size());
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        stream.avail_in = uInt(take);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

} // namespace velmo::test

namespace velmo::test {

// A valid grey PNG of any size whose rows are all zero: a few hundred kilobytes even for a hundred million
// pixels, but a decoder that believes its header allocates all of them.
inline QByteArray hugeGreyPng(quint32 width, quint32 height)
{
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray out;
        const quint32 length = quint32(data.size());
        out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
        const QByteArray typed = QByteArray(type, 4) + data;
        out.append(typed);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
        out.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
        return out;
    };
    QByteArray header;
    for (quint32 v : { width, height })
        header.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    header.append(char(8)).append(char(0)).append(char(0)).append(char(0)).append(char(0));

    z_stream stream {};
    deflateInit(&stream, 9);
    const QByteArray row(qsizetype(width) + 1, '\0');
    QByteArray compressed;
    char buffer[65536];
    for (quint32 y = 0; y < height; ++y) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        stream.avail_in = uInt(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            compressed.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) + chunk("IEND", {});
}

} // namespace velmo::test
