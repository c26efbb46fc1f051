#pragma once

#include <QByteArray>
#include <QList>

namespace velmo::test {

// A PDF file of the given objects (numbered from 1, the first the catalogue) with a correct cross-reference table.
inline QByteArray pdfOfObjects(const QList<QByteArray>& objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

inline QByteArray pdfStream(const QByteArray& dictionary, const QByteArray& content)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
        + "\nendstream";
}

// A one-page PDF whose page draws a form that draws the next form sixteen times, forty forms deep: drawing it
// means 16^40 fills, a renderer that tries never ends.
inline QByteArray endlessPdf()
{
    constexpr int depth = 40;
    QList<QByteArray> objects;
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /F 5 0 R >> >> "
                   "/Contents 4 0 R >>");
    objects.append(pdfStream("", "/F Do"));
    for (int level = 0; level < depth; ++level) {
        const int number = 5 + level;
        const bool last = level == depth - 1;
        const QByteArray resources
            = last ? QByteArray() : "/Resources << /XObject << /F " + QByteArray::number(number + 1) + " 0 R >> >>";
        const QByteArray content = last ? QByteArray("0 0 200 200 re f") : QByteArray("/F Do\n").repeated(16);
        objects.append(pdfStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] " + resources, content));
    }
    return pdfOfObjects(objects);
}

// A one-page PDF with a blue page of 300 × 200 points.
inline QByteArray bluePdf()
{
    return pdfOfObjects({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
        pdfStream("", "0.1 0.2 0.8 rg 0 0 300 200 re f") });
}

} // namespace velmo::test
