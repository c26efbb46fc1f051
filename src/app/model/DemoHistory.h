#pragma once

#include "model/StoreError.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace velmo {

class HistoryStore;

// Fills the empty history of the demo (the --demo flag) with six sample items of different kinds, each
// with a source and an age, one of them saved. GUI thread; the store works on its own thread.
class DemoHistory final : public QObject {
    Q_OBJECT
public:
    static inline const QString pdfName = QStringLiteral("Velmo-Project-Brief.pdf");

    // `samplePicture`: the sample photograph's file (skipped quietly when missing); `pdfFolder`: where the
    // generated brief is written (the private temporary folder when empty).
    DemoHistory(HistoryStore& store, QString samplePicture, QString pdfFolder = {},
        std::function<QDateTime()> clock = &QDateTime::currentDateTime, QObject* parent = nullptr);

    // Stores the samples in order and asks for a reload; the first failure is reported and ends the run.
    // The future finishes when the run has ended either way.
    QFuture<void> seed();

    // The one-page brief as PDF bytes.
    static QByteArray briefPdf();

Q_SIGNALS:
    void refreshWanted();
    void storeFailed(const StoreError& error);

private:
    void step(int index, std::shared_ptr<QPromise<void>> done);
    void fail(const StoreError& error, const std::shared_ptr<QPromise<void>>& done);

    HistoryStore& m_store;
    QString m_samplePicture;
    QString m_pdfFolder;
    std::function<QDateTime()> m_clock;
};

} // namespace velmo
