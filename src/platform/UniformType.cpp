/*
 * Resolves dotted type identifiers, file-name extensions and MIME types against one hand-written
 * table and answers conformance questions by walking its parent links. The constant array is
 * turned once, on first use, into hashes and lists that speak in array positions. The lookups hand
 * out a type that holds just such a position, so its queries index straight into the same array
 * and lists. Nothing changes after the build, so calls may come in any order. Table order matters
 * for extensions and MIME types: where two rows share one, the earlier row is tried first.
 */
#include "platform/UniformType.h"

#include <QHash>
#include <array>

namespace velmo {

namespace {

    // One row of the type table. Rows refer to each other by identifier text, while the rest of
    // the code knows a row by its position in the array.
    struct TypeEntry {
        // Matched with exact case and expected once in the table: a second row with the same text
        // would take over the name, because a hash insert replaces the earlier value.
        const char* identifier;
        // Direct parents only; more distant ancestors are found by following the links. Each name
        // needs a row of its own, since an unmatched one resolves to position 0, which is
        // public.item. Empty for a root.
        std::initializer_list<const char*> parents;
        // Written without the leading dot. An abstract type such as public.image leaves this empty
        // and cannot be found by extension.
        std::initializer_list<const char*> extensions; // first is preferred
        // Case is kept for output, as in UTF8_STRING, while lookups use a lower-case copy.
        // Parameters are written without spaces, because fromMimeType strips spaces from the text
        // it searches for.
        std::initializer_list<const char*> mimeTypes; // first is preferred
    };

    // Hand-written rather than taken from shared-mime-info: the program speaks in dotted identifiers with a
    // conformance graph, which MIME types do not have. The list covers the pasteboard types the program
    // reads and writes and the file types it classifies.
    const TypeEntry kTypes[] = {
        // Roots and abstract types.
        { "public.item", {}, {}, {} },
        { "public.content", {}, {}, {} },
        { "public.data", { "public.item" }, {}, { "application/octet-stream" } },
        { "public.composite-content", { "public.content" }, {}, {} },
        { "public.directory", { "public.item" }, {}, { "inode/directory" } },
        { "public.folder", { "public.directory" }, {}, {} },
        { "com.apple.package", { "public.directory" }, {}, {} },
        { "public.archive", { "public.data" }, {}, {} },
        { "public.executable", { "public.item" }, {}, {} },

        // Text.
        { "public.text", { "public.data", "public.content" }, {}, {} },
        { "public.plain-text", { "public.text" }, { "txt", "text" }, { "text/plain" } },
        { "public.utf8-plain-text", { "public.plain-text" }, {}, { "text/plain;charset=utf-8", "UTF8_STRING" } },
        { "public.utf16-plain-text", { "public.plain-text" }, {}, { "text/plain;charset=utf-16" } },
        { "public.utf16-external-plain-text", { "public.plain-text" }, {}, { "text/plain;charset=utf-16le" } },
        { "public.utf8-tab-separated-values-text", { "public.plain-text" }, { "tsv" },
            { "text/tab-separated-values" } },
        { "public.comma-separated-values-text", { "public.plain-text" }, { "csv" }, { "text/csv" } },
        { "public.rtf", { "public.text" }, { "rtf" }, { "text/rtf", "application/rtf" } },
        { "com.apple.rtfd", { "com.apple.package", "public.composite-content" }, { "rtfd" }, {} },
        { "com.apple.flat-rtfd", { "public.data", "public.composite-content" }, {}, { "com.apple.flat-rtfd" } },
        { "public.html", { "public.text" }, { "html", "htm" }, { "text/html" } },
        { "public.xml", { "public.text" }, { "xml" }, { "application/xml", "text/xml" } },
        { "public.json", { "public.text" }, { "json" }, { "application/json" } },
        { "public.source-code", { "public.plain-text" }, {}, {} },
        { "public.script", { "public.source-code" }, {}, {} },
        { "public.shell-script", { "public.script" }, { "sh", "bash", "zsh" }, { "application/x-shellscript" } },
        { "public.python-script", { "public.script" }, { "py" }, { "text/x-python" } },
        { "com.netscape.javascript-source", { "public.source-code" }, { "js", "mjs" }, { "text/javascript" } },
        { "public.c-source", { "public.source-code" }, { "c" }, { "text/x-csrc" } },
        { "public.c-header", { "public.source-code" }, { "h" }, { "text/x-chdr" } },
        { "public.c-plus-plus-source", { "public.source-code" }, { "cpp", "cc", "cxx" }, { "text/x-c++src" } },
        { "public.swift-source", { "public.source-code" }, { "swift" }, { "text/x-swift" } },
        { "net.daringfireball.markdown", { "public.plain-text" }, { "md", "markdown" }, { "text/markdown" } },
        { "public.css", { "public.text" }, { "css" }, { "text/css" } },
        { "public.vcard", { "public.text" }, { "vcf" }, { "text/vcard" } },

        // Links.
        { "public.url", { "public.data" }, {}, { "text/x-moz-url" } },
        { "public.file-url", { "public.url" }, {}, { "text/uri-list" } },
        { "public.url-name", { "public.utf8-plain-text" }, {}, {} },

        // Pictures.
        { "public.image", { "public.data", "public.content" }, {}, {} },
        { "public.png", { "public.image" }, { "png" }, { "image/png" } },
        { "public.jpeg", { "public.image" }, { "jpeg", "jpg", "jpe" }, { "image/jpeg" } },
        { "public.tiff", { "public.image" }, { "tiff", "tif" }, { "image/tiff" } },
        { "com.compuserve.gif", { "public.image" }, { "gif" }, { "image/gif" } },
        { "public.heif-standard", { "public.image" }, {}, {} },
        { "public.heic", { "public.heif-standard" }, { "heic" }, { "image/heic" } },
        { "public.heif", { "public.heif-standard" }, { "heif" }, { "image/heif" } },
        { "public.avif", { "public.image" }, { "avif" }, { "image/avif" } },
        { "org.webmproject.webp", { "public.image" }, { "webp" }, { "image/webp" } },
        // GTK offers a picture under every MIME alias its image writers list.
        { "com.microsoft.bmp", { "public.image" }, { "bmp" }, { "image/bmp", "image/x-bmp", "image/x-ms-bmp" } },
        { "com.microsoft.ico", { "public.image" }, { "ico" },
            { "image/vnd.microsoft.icon", "image/x-icon", "image/x-ico", "image/ico", "image/x-win-bitmap",
                "application/ico" } },
        { "com.apple.icns", { "public.image" }, { "icns" }, { "image/icns" } },
        { "public.svg-image", { "public.image", "public.xml" }, { "svg" }, { "image/svg+xml" } },
        { "com.adobe.photoshop-image", { "public.image" }, { "psd" }, { "image/vnd.adobe.photoshop" } },
        { "public.camera-raw-image", { "public.image" }, {}, {} },
        { "com.adobe.raw-image", { "public.camera-raw-image" }, { "dng" }, { "image/x-adobe-dng" } },
        { "com.truevision.tga-image", { "public.image" }, { "tga" }, { "image/x-tga" } },
        { "public.xbitmap-image", { "public.image" }, { "xbm" }, { "image/x-xbitmap" } },

        // Audio and video.
        { "public.audiovisual-content", { "public.data", "public.content" }, {}, {} },
        { "public.movie", { "public.audiovisual-content" }, {}, {} },
        { "public.video", { "public.movie" }, {}, {} },
        { "public.audio", { "public.audiovisual-content" }, {}, {} },
        { "com.apple.quicktime-movie", { "public.movie" }, { "mov", "qt" }, { "video/quicktime" } },
        { "public.mpeg-4", { "public.movie" }, { "mp4", "mp4v", "mpg4" }, { "video/mp4" } },
        { "com.apple.m4v-video", { "public.movie" }, { "m4v" }, { "video/x-m4v" } },
        { "public.mpeg", { "public.movie" }, { "mpeg", "mpg", "mpe" }, { "video/mpeg" } },
        { "public.avi", { "public.movie" }, { "avi" }, { "video/x-msvideo", "video/avi" } },
        { "org.matroska.mkv", { "public.movie" }, { "mkv" }, { "video/x-matroska" } },
        { "org.webmproject.webm", { "public.movie" }, { "webm" }, { "video/webm" } },
        { "public.3gpp", { "public.movie" }, { "3gp", "3gpp" }, { "video/3gpp" } },
        { "org.xiph.ogv", { "public.movie" }, { "ogv" }, { "video/ogg" } },
        { "public.mp3", { "public.audio" }, { "mp3" }, { "audio/mpeg" } },
        { "public.mpeg-4-audio", { "public.audio" }, { "m4a" }, { "audio/mp4" } },
        { "com.microsoft.waveform-audio", { "public.audio" }, { "wav", "wave" }, { "audio/wav", "audio/x-wav" } },
        { "org.xiph.flac", { "public.audio" }, { "flac" }, { "audio/flac" } },
        { "org.xiph.ogg-audio", { "public.audio" }, { "ogg", "oga" }, { "audio/ogg" } },

        // Documents and archives.
        { "com.adobe.pdf", { "public.data", "public.composite-content" }, { "pdf" }, { "application/pdf" } },
        { "com.adobe.postscript", { "public.data" }, { "ps" }, { "application/postscript" } },
        { "public.zip-archive", { "public.archive" }, { "zip" }, { "application/zip" } },
        { "org.gnu.gnu-zip-archive", { "public.archive" }, { "gz", "gzip" }, { "application/gzip" } },
        { "public.tar-archive", { "public.archive" }, { "tar" }, { "application/x-tar" } },
        { "org.7-zip.7-zip-archive", { "public.archive" }, { "7z" }, { "application/x-7z-compressed" } },
        { "com.microsoft.word.doc", { "public.data", "public.composite-content" }, { "doc" },
            { "application/msword" } },
        { "org.openxmlformats.wordprocessingml.document", { "public.data", "public.composite-content" }, { "docx" },
            { "application/vnd.openxmlformats-officedocument.wordprocessingml.document" } },
        { "com.microsoft.excel.xls", { "public.data", "public.composite-content" }, { "xls" },
            { "application/vnd.ms-excel" } },
        { "org.openxmlformats.spreadsheetml.sheet", { "public.data", "public.composite-content" }, { "xlsx" },
            { "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" } },
        { "com.microsoft.powerpoint.ppt", { "public.data", "public.composite-content" }, { "ppt" },
            { "application/vnd.ms-powerpoint" } },
        { "org.openxmlformats.presentationml.presentation", { "public.data", "public.composite-content" }, { "pptx" },
            { "application/vnd.openxmlformats-officedocument.presentationml.presentation" } },
        { "org.oasis-open.opendocument.text", { "public.data", "public.composite-content" }, { "odt" },
            { "application/vnd.oasis.opendocument.text" } },
        { "org.oasis-open.opendocument.spreadsheet", { "public.data", "public.composite-content" }, { "ods" },
            { "application/vnd.oasis.opendocument.spreadsheet" } },
        { "org.idpf.epub-container", { "public.data", "public.composite-content" }, { "epub" },
            { "application/epub+zip" } },
        { "public.font", { "public.data" }, {}, {} },
        { "public.truetype-ttf-font", { "public.font" }, { "ttf" }, { "font/ttf" } },
        { "public.opentype-font", { "public.font" }, { "otf" }, { "font/otf" } },
        { "com.apple.disk-image-udif", { "public.data" }, { "dmg" }, { "application/x-apple-diskimage" } },
        { "org.debian.deb-archive", { "public.archive" }, { "deb" }, { "application/vnd.debian.binary-package" } },
    };
    // Derived from the array, so a new row reaches the build loops and the extension scan without
    // another edit.
    constexpr int kTypeCount = int(sizeof(kTypes) / sizeof(kTypes[0]));

    // The searchable form of kTypes. The lists run parallel to the array: element i of each
    // belongs to row i, so one position reaches a type's parents, extensions and MIME types.
    struct Table {
        QHash<QString, int> byIdentifier;
        // Parents as positions, resolved once from their names so that conformance walks compare
        // integers instead of strings.
        QList<QList<int>> parents;
        QList<QStringList> extensions;
        QList<QStringList> mimeTypes;
        QMultiHash<QString, int> byExtension; // lower case; insertion order kept through `order`
        QHash<QString, int> byMime; // lower case, first declaration wins

        Table()
        {
            // The lists get their full length up front because the second pass appends to element
            // i directly, which has to exist by then.
            parents.resize(kTypeCount);
            extensions.resize(kTypeCount);
            mimeTypes.resize(kTypeCount);
            // This pass has to finish before any parent is resolved. In a single pass, a parent
            // listed further down would not be in the hash yet and would come out as position 0.
            for (int i = 0; i < kTypeCount; ++i)
                byIdentifier.insert(QString::fromLatin1(kTypes[i].identifier), i);
            for (int i = 0; i < kTypeCount; ++i) {
                for (const char* p : kTypes[i].parents)
                    parents[i].append(byIdentifier.value(QString::fromLatin1(p)));
                // The order of the row is kept, because the preferred extension is read as the
                // first element.
                for (const char* e : kTypes[i].extensions)
                    extensions[i].append(QString::fromLatin1(e));
                for (const char* m : kTypes[i].mimeTypes) {
                    const QString mime = QString::fromLatin1(m);
                    // The list takes each alias in its original spelling, even one whose hash
                    // entry belongs to an earlier row.
                    mimeTypes[i].append(mime);
                    // An insert would replace the existing value, so this check is what lets the
                    // earlier row keep a shared MIME type.
                    if (!byMime.contains(mime.toLower()))
                        byMime.insert(mime.toLower(), i);
                }
            }
        }

        // Depth-first walk up the parent links; both arguments must be valid positions. For
        // public.svg-image against public.text it tries public.image first, where public.data,
        // public.item and public.content all fail, then public.xml, whose parent public.text
        // matches. The recursion ends because the links form no cycle, and a new row must keep it
        // that way.
        bool conforms(int index, int parent) const
        {
            if (index == parent)
                return true;
            // A root has no parents, so the loop does not run and that branch ends in false.
            for (int p : parents[index])
                if (conforms(p, parent))
                    return true;
            return false;
        }
    };

    // Builds the table on the first call and returns the same object afterwards. The accessors
    // below may hold references into it, since it is constant and lives until static objects are
    // destroyed.
    const Table& table()
    {
        static const Table t; // thread-safe one-time initialisation
        return t;
    }

} // namespace

// Exact hash lookup: "public.png" is found, "Public.PNG" is not.
std::optional<UniformType> UniformType::fromIdentifier(const QString& identifier)
{
    const auto& t = table();
    auto it = t.byIdentifier.constFind(identifier);
    if (it == t.byIdentifier.constEnd())
        return std::nullopt;
    return UniformType(it.value());
}

// Scans the rows in table order and takes the first whose extension and ancestry both fit. The
// default parent public.data shuts out directory types: "rtfd" belongs to com.apple.rtfd, which
// descends from public.directory, so it is found only when `conformingTo` names that type or one
// of its own ancestors.
std::optional<UniformType> UniformType::fromFilenameExtension(const QString& extension, const QString& conformingTo)
{
    if (extension.isEmpty())
        return std::nullopt;
    const auto& t = table();
    // An unknown parent name gives no type whatever the extension, since no row could conform to
    // it.
    const auto parent = fromIdentifier(conformingTo);
    if (!parent)
        return std::nullopt;
    for (int i = 0; i < kTypeCount; ++i) {
        for (const QString& e : t.extensions[i]) {
            // The extension is compared as given, so ".png" with its dot matches nothing. A row
            // with the right extension but the wrong ancestry is passed over, and a later row can
            // still answer. The text comparison comes first and spares the graph walk for rows
            // that do not match.
            if (e.compare(extension, Qt::CaseInsensitive) == 0 && t.conforms(i, parent->m_index))
                return UniformType(i);
        }
    }
    return std::nullopt;
}

// Tries the whole text first, then the part before the first ";". "text/plain; charset=UTF-16LE"
// becomes "text/plain;charset=utf-16le" and finds public.utf16-external-plain-text directly, while
// "text/html; charset=utf-8" has no entry of its own and finds public.html on the second try.
std::optional<UniformType> UniformType::fromMimeType(const QString& mimeType)
{
    const auto& t = table();
    QString key = mimeType.trimmed().toLower();
    // Trimming cuts only the ends, and the space that often follows ";" is inside the text.
    key.remove(QLatin1Char(' '));
    auto it = t.byMime.constFind(key);
    if (it != t.byMime.constEnd())
        return UniformType(it.value());
    // "text/plain;charset=UTF-8" has its own entry above; other parameters are dropped.
    const qsizetype semi = key.indexOf(QLatin1Char(';'));
    // An unlisted charset ends up here too: "text/plain;charset=iso-8859-1" gives
    // public.plain-text, the parent of the Unicode variants.
    if (semi >= 0) {
        it = t.byMime.constFind(key.left(semi));
        if (it != t.byMime.constEnd())
            return UniformType(it.value());
    }
    return std::nullopt;
}

// An unknown `identifier` stops at the empty optional and an unknown `parent` fails in conformsTo,
// so the answer is false even when both are the same unknown text.
bool UniformType::conforms(const QString& identifier, const QString& parent)
{
    const auto type = fromIdentifier(identifier);
    return type && type->conformsTo(parent);
}

// m_index was set by one of the lookups above, so it lies within the array.
QString UniformType::identifier() const { return QString::fromLatin1(kTypes[m_index].identifier); }

bool UniformType::conformsTo(const QString& parent) const
{
    const auto& t = table();
    auto it = t.byIdentifier.constFind(parent);
    return it != t.byIdentifier.constEnd() && t.conforms(m_index, it.value());
}

// For public.jpeg this is "jpeg", the first of three. The empty check is needed because first()
// requires a list with at least one element.
QString UniformType::preferredFilenameExtension() const
{
    const auto& list = table().extensions[m_index];
    return list.isEmpty() ? QString() : list.first();
}

QStringList UniformType::filenameExtensions() const { return table().extensions[m_index]; }

// Taken from the type's own row, without a search among its parents: public.url-name gives an
// empty string although its parent public.utf8-plain-text has MIME types.
QString UniformType::preferredMimeType() const
{
    const auto& list = table().mimeTypes[m_index];
    return list.isEmpty() ? QString() : list.first();
}

QStringList UniformType::mimeTypes() const { return table().mimeTypes[m_index]; }

} // namespace velmo
